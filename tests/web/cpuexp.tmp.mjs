import { launch, serve } from './browser.mjs';
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
writeFileSync('/tmp/cpuexp/cpu.replay', '32 0 0\n- 40 -60\n' + '- 0 0\n'.repeat(70 * 40));
function cpuSeconds(rootPid) {
  const parent = new Map(), ticks = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try { const stat = readFileSync(`/proc/${entry}/stat`, 'utf8'); const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(entry), Number(f[1])); ticks.set(Number(entry), [Number(f[11]) + Number(f[12]), stat.slice(stat.indexOf('(')+1, stat.lastIndexOf(')'))]); } catch (e) {}
  }
  const per = {}; let total = 0;
  for (const [pid, [t, name]] of ticks) for (let p = pid; p > 1; p = parent.get(p) ?? 0) if (p === rootPid) { total += t; per[pid+name] = t; break; }
  return [total / 100, per];
}
const site = await serve(['/work/wt/web/build-web/site', '/tmp/cpuexp']);
const variants = JSON.parse(process.argv[2]);
for (const v of variants) {
  const browser = await launch(v.args || []);
  const page = await browser.newPage();
  await page.setViewport({ width: v.w || 1280, height: v.h || 800 });
  if (v.patch) await page.evaluateOnNewDocument(v.patch);
  await page.goto(`${site.url}index.html?replay=cpu.replay&file=city.v10${v.q || ''}`);
  await page.waitForFunction(() => window.skyroam && window.skyroam.state === 'flight', { timeout: 20000, polling: 100 });
  await new Promise((r) => setTimeout(r, 2000));
  const pid = browser.process().pid;
  const [a, pa] = cpuSeconds(pid); const t0 = Date.now();
  await new Promise((r) => setTimeout(r, 8000));
  const [b, pb] = cpuSeconds(pid); const s = (Date.now() - t0) / 1000;
  const per = Object.entries(pb).map(([k, t]) => [k, ((t - (pa[k] || 0)) / s).toFixed(1)]).filter(([, x]) => x > 0.5);
  console.log(v.name, (100 * (b - a) / s).toFixed(1) + '%', JSON.stringify(per));
  await browser.close();
}
await site.close();
