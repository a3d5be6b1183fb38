// The browser's part of bench/run: the benchmark flights rendered inside
// headless Chromium (bench/web/bench.html running skyroam_path_bench), and
// the whole page flying at 70 passes a second, with the CPU time all of
// Chromium's processes take meanwhile.
//   node bench/web/run.mjs REPS OUT.json NAME MODEL PATH [NAME MODEL PATH ...]
// MODEL and PATH are files; the page fetches them by their names.
import { readFileSync, readdirSync, writeFileSync, mkdtempSync, rmSync, copyFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, serve } from '../../tests/web/browser.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const CPU_SECONDS = 10;
const PROFILE_SECONDS = 5;
const SETTLE_MS = 2000;
const CLOCK_TICKS = 100;  // USER_HZ of /proc/*/stat

const [reps, out, ...sceneArgs] = process.argv.slice(2);
if (!out || sceneArgs.length === 0 || sceneArgs.length % 3 !== 0) {
  console.error('Usage: node bench/web/run.mjs REPS OUT.json NAME MODEL PATH [NAME MODEL PATH ...]');
  process.exit(2);
}

// The files the pages fetch, gathered in one folder under their own names.
const files = mkdtempSync(join(tmpdir(), 'skyroam-bench-web-'));
const scenes = [];
for (let i = 0; i < sceneArgs.length; i += 3) {
  const [name, model, path] = sceneArgs.slice(i, i + 3);
  copyFileSync(model, join(files, basename(model)));
  copyFileSync(path, join(files, basename(path)));
  scenes.push([name, basename(model), basename(path)]);
}
// A flight of the whole page: turning and flying on for half a minute.
writeFileSync(join(files, 'cpu.replay'), '32 0 0\n- 40 -60\n' + '- 0 0\n'.repeat(70 * 30));
// The camera still for half a minute.
writeFileSync(join(files, 'still.replay'), '32 0 0\n' + '- 0 0\n'.repeat(70 * 30));

// Seconds of CPU used so far by a process and everything it started.
function cpuSeconds(rootPid) {
  const parent = new Map(), ticks = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(entry), Number(fields[1]));
      ticks.set(Number(entry), Number(fields[11]) + Number(fields[12]));
    } catch (e) { /* gone meanwhile */ }
  }
  let total = 0;
  for (const [pid, t] of ticks) {
    for (let p = pid; p > 1; p = parent.get(p) ?? 0) {
      if (p === rootPid) { total += t; break; }
    }
  }
  return total / CLOCK_TICKS;
}

const site = await serve([join(ROOT, 'build-web/bench'), join(ROOT, 'build-web/site'), files]);
const browser = await launch();
try {
  const bench = await browser.newPage();
  const query = new URLSearchParams({ reps });
  for (const s of scenes) query.append('scene', s.join(','));
  await bench.goto(`${site.url}bench.html?${query}`);
  await bench.waitForFunction(() => window.benchResults || window.benchError, { timeout: 600000, polling: 200 });
  const { results, error } = await bench.evaluate(() => ({ results: window.benchResults, error: window.benchError }));
  if (!results) throw new Error('the browser benchmark failed: ' + error);
  await bench.close();

  // CPU_SECONDS of a page once it is under way: the percent of one core all
  // of Chromium's processes take, and how many times count() went up a second.
  // The page's own JavaScript and WebAssembly are told apart from the rest
  // by the profiler's samples of its main thread.
  const measure = async (url, ready, count) => {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    await page.goto(url);
    await page.waitForFunction(ready, { timeout: 20000, polling: 100 });
    await new Promise((r) => setTimeout(r, SETTLE_MS));
    const pid = browser.process().pid;
    const before = [cpuSeconds(pid), await page.evaluate(count)];
    await new Promise((r) => setTimeout(r, CPU_SECONDS * 1000));
    const afterwards = [cpuSeconds(pid), await page.evaluate(count)];
    // Then the profiler, which costs time of its own.
    const profiler = await page.createCDPSession();
    await profiler.send('Profiler.enable');
    await profiler.send('Profiler.start');
    await new Promise((r) => setTimeout(r, PROFILE_SECONDS * 1000));
    const { profile } = await profiler.send('Profiler.stop');
    await page.close();
    const nodes = new Map(profile.nodes.map((n) => [n.id, n.callFrame.functionName]));
    const browserOwn = new Set(['(idle)', '(program)', '(garbage collector)', '(root)']);
    const own = profile.samples.filter((id) => !browserOwn.has(nodes.get(id))).length / profile.samples.length;
    const seconds = (afterwards[1][1] - before[1][1]) / 1000;
    return {
      per_second: (afterwards[1][0] - before[1][0]) / seconds,
      cpu: (100 * (afterwards[0] - before[0])) / seconds,
      script: 100 * own,
    };
  };
  const flying = await measure(`${site.url}index.html?replay=cpu.replay&file=city.v10`,
    () => window.skyroam && window.skyroam.state === 'flight', () => [window.skyroam.presented, performance.now()]);
  const floor = await measure(`${site.url}floor.html`, () => window.floorFrames > 0, () => [window.floorFrames, performance.now()]);
  // The other states of the page, and a bare page drawn once.
  const still = await measure(`${site.url}index.html?replay=still.replay&file=city.v10`,
    () => window.skyroam && window.skyroam.state === 'flight', () => [window.skyroam.uploads, performance.now()]);
  const prompt = await measure(`${site.url}index.html`,
    () => window.skyroam && window.skyroam.state === 'prompt', () => [window.skyroam.uploads, performance.now()]);
  const once = await measure(`${site.url}floor.html?once=1`, () => window.floorFrames > 0,
    () => [window.floorFrames, performance.now()]);
  // A bare page drawn once whose text cursor blinks, the floor of the prompt.
  const blinking = await measure(`${site.url}floor.html?blink=1`, () => window.floorChanges > 0,
    () => [window.floorChanges, performance.now()]);
  const pageRun = {
    viewport: '1280x800',
    seconds: CPU_SECONDS,
    passes_per_second: flying.per_second,
    cpu_percent_of_one_core: flying.cpu,
    script_and_wasm_percent: flying.script,
    bare_canvas_refreshes_per_second: floor.per_second,
    bare_canvas_cpu_percent: floor.cpu,
    bare_canvas_script_percent: floor.script,
    still_camera_cpu_percent: still.cpu,
    still_camera_uploads_per_second: still.per_second,
    prompt_cpu_percent: prompt.cpu,
    prompt_uploads_per_second: prompt.per_second,
    bare_page_once_cpu_percent: once.cpu,
    bare_page_blinking_cpu_percent: blinking.cpu,
    bare_page_blinks_per_second: blinking.per_second,
  };
  const userAgent = await browser.version();
  writeFileSync(out, JSON.stringify({ browser: userAgent, frames: results, page: pageRun }, null, 2) + '\n');
} finally {
  await browser.close();
  await site.close();
  rmSync(files, { recursive: true, force: true });
}
