// SKYROAM's page in Debian's Chromium or Firefox ESR, headless, with real
// browser events (keys, mouse, drag and drop, resizing), against the site of
// build-web/site served here on 127.0.0.1. The native headless host
// (build/skyroam) gives the frames the page must present.
//   node --test tests/web/page.test.mjs
//   SKYROAM_BROWSER=firefox node --test tests/web/page.test.mjs
// SKYROAM_SITE, SKYROAM_NATIVE, SKYROAM_CHROMIUM and SKYROAM_FIREFOX name
// other places.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { FIREFOX, downloadsFolder, launch, serve } from './browser.mjs';
import { decodePng, frameHash, readFrame } from './png.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SITE = process.env.SKYROAM_SITE || join(ROOT, 'build-web/site');
const NATIVE = process.env.SKYROAM_NATIVE || join(ROOT, 'build/skyroam');
const GRAPHICS = { width: 320, height: 200 };
const TEXT = { width: 720, height: 400 };
const VGA_HZ = 70.086;

const work = mkdtempSync(join(tmpdir(), 'skyroam-web-test-'));
const fixtures = join(work, 'site');
execFileSync('mkdir', ['-p', fixtures]);
let site, browser;

before(async () => {
  for (const f of ['index.html', 'skyroam.js', 'skyroam.wasm', 'city.v10'])
    assert.ok(existsSync(join(SITE, f)), `${SITE}/${f} is missing: build the site with scripts/web`);
  assert.ok(existsSync(NATIVE), `${NATIVE} is missing: build the viewer with scripts/build plain`);
  site = await serve([SITE, fixtures]);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (site) await site.close();
  rmSync(work, { recursive: true, force: true });
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A page of the site with the query, its stage the given CSS size when asked.
async function open(query = '', viewport = { width: 1000, height: 800 }) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.errors = errors;
  await page.setViewport(viewport);
  await page.goto(site.url + query);
  return page;
}

// Resizes the viewport so that the stage is width x height CSS pixels.
async function stageSize(page, width, height, deviceScaleFactor = 1) {
  // The bars above and below may wrap at another width: the width first.
  await page.setViewport({ width, height: page.viewport().height, deviceScaleFactor });
  const s = await page.$eval('#stage', (e) => ({ w: e.clientWidth, h: e.clientHeight }));
  await page.setViewport({ width, height: page.viewport().height + height - s.h, deviceScaleFactor });
  await page.waitForFunction((w, h) => {
    const e = document.getElementById('stage');
    return e.clientWidth === w && e.clientHeight === h;
  }, { timeout: 5000 }, width, height);
}

async function view(page) {
  return page.evaluate(() => JSON.parse(JSON.stringify(window.skyroam)));
}

async function waitFor(page, what, condition, timeout = 10000, ...args) {
  try {
    await page.waitForFunction(condition, { timeout, polling: 20 }, ...args);
  } catch (e) {
    const v = await view(page).catch(() => ({}));
    throw new Error(`timed out waiting for ${what}; the page: state ${v.state}, message '${await message(page)}', ` +
      `errors ${JSON.stringify(page.errors)}\n${v.text}`);
  }
}

const waitState = (page, state, timeout) =>
  waitFor(page, `state ${state}`, `window.skyroam && window.skyroam.state === '${state}'`, timeout);

async function message(page) {
  return page.$eval('#message', (e) => e.textContent).catch(() => '');
}

async function textScreen(page) {
  return (await view(page)).text;
}

// Waits until the text screen, as the page last drew it, matches pattern.
async function waitText(page, pattern, timeout) {
  await waitFor(page, `the text ${pattern}`, `${pattern}.test(window.skyroam.text)`, timeout);
  return textScreen(page);
}

// Waits until the page has drawn a new picture after `presented` frames.
async function framesAfter(page, count) {
  await waitFor(page, `${count} frames`, `window.skyroam.presented >= ${count}`);
}

// The headless host playing a replay through the bundled city: the hash of
// every frame it presents, and the frames themselves.
function nativeFrames(replay, name = 'city.v10', folder = join(ROOT, 'data')) {
  const frames = mkdtempSync(join(work, 'frames-'));
  const replayPath = join(work, `native-${Date.now()}.replay`);
  writeFileSync(replayPath, replay);
  execFileSync(NATIVE, [], {
    cwd: folder, input: name + '\n', stdio: ['pipe', 'ignore', 'inherit'],
    env: { ...process.env, SKYROAM_HOST: 'headless', SKYROAM_REPLAY: replayPath, SKYROAM_FRAMES: frames },
  });
  return readdirSync(frames).filter((f) => f.endsWith('.png')).sort().map((f) => readFrame(join(frames, f)));
}

function idle(n) { return '- 0 0\n'.repeat(n); }

// Puts a replay among the site's files.
function siteReplay(name, text) {
  writeFileSync(join(fixtures, name), text);
  return name;
}

// Types text with real key events, characters beyond ASCII too (which
// puppeteer's keyboard would insert without a keydown in Chromium; over
// WebDriver BiDi it sends them as keys).
async function typeKeys(page, text) {
  if (FIREFOX) return page.keyboard.type(text);
  const client = await page.createCDPSession();
  for (const ch of text) {
    await client.send('Input.dispatchKeyEvent', { type: 'keyDown', key: ch, text: ch, unmodifiedText: ch });
    await client.send('Input.dispatchKeyEvent', { type: 'keyUp', key: ch });
  }
  await client.detach();
}

// Drops files (paths here) on the stage, as a file manager would. WebDriver
// BiDi cannot drag files from outside the page, so in Firefox the nearest
// honest thing is done: the page gets the same drag events with the same
// files, made in the page from the files' bytes.
async function dropFiles(page, files) {
  if (FIREFOX) {
    const named = files.map((f) => ({ name: f.split('/').pop(), bytes: readFileSync(f).toString('base64') }));
    const box = await stageBox(page);
    await page.evaluate((named, x, y) => {
      const data = new DataTransfer();
      for (const { name, bytes } of named)
        data.items.add(new File([Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0))], name));
      const target = document.elementFromPoint(x, y);
      for (const type of ['dragenter', 'dragover', 'drop'])
        target.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true, clientX: x, clientY: y }));
    }, named, box.x + box.width / 2, box.y + box.height / 2);
    return;
  }
  const client = await page.createCDPSession();
  const box = await stageBox(page);
  const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  const data = { items: [], files, dragOperationsMask: 1 };
  for (const type of ['dragEnter', 'dragOver', 'drop']) await client.send('Input.dispatchDragEvent', { type, ...at, data });
  await client.detach();
}

async function readout(page) {
  return page.$eval('#readout', (e) => (e.hidden ? null : e.textContent));
}

// Waits until the page's bar shows the rates.
async function waitReadout(page, text) {
  await waitFor(page, `the readout '${text}'`, (t) => {
    const e = document.getElementById('readout');
    return !e.hidden && e.textContent === t;
  }, 5000, text);
}

// The hashes of the next frames the page presents once `count` have been.
async function framesFrom(page, count, more) {
  await framesAfter(page, count + more);
  return (await view(page)).hashes.slice(count, count + more);
}

// After the brake: the frames from then on are all one and the same.
async function assertStill(page, what) {
  const frames = await framesFrom(page, (await view(page)).presented, 15);
  assert.equal(new Set(frames).size, 1, `${what}: the view still changes`);
}

async function stageBox(page) {
  return page.$eval('#stage', (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; });
}

async function canvasBox(page) {
  return page.$eval('#screen', (e) => {
    const r = e.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height, canvasWidth: e.width, canvasHeight: e.height };
  });
}

// The stage as the browser shows it, as RGB pixels.
async function stagePixels(page) {
  const box = await stageBox(page);
  const shot = decodePng(Buffer.from(await page.screenshot({ clip: box, type: 'png', captureBeyondViewport: false })));
  return shot;
}

describe('the dialogue', () => {
  test('prompt, help screen, flight, ESC and a restart', async () => {
    const page = await open();
    await waitState(page, 'prompt');
    const start = await waitText(page, /Enter filename/);
    assert.equal(await page.$eval('#save-flight', (e) => e.disabled), true, 'no flight to save yet');
    assert.match(start, /SKYROAM - fly around a 3d city/);
    assert.match(start, /Directory of \/page\n\ncity\.v10\n +1 file\(s\)/);
    assert.match(start, /Enter filename \(filename\.V10\) :/);

    await page.keyboard.type('city.v10');
    await waitFor(page, 'the echo', () => window.skyroam.text.includes(':city.v10') || window.skyroam.text.includes(': city.v10'));
    await page.keyboard.press('Enter');
    await waitState(page, 'help');
    await waitText(page, /HELP SCREEN\n===========\n[\s\S]*Press any key to continue\./);
    // The page's own keys follow the help screen's lines.
    await waitText(page, /ESC = quit\n\nSpace, the middle button or Brake = brake: the camera stops at once\n/);
    await waitText(page, /Screenshot, Save flight, Fullscreen \(or Alt\+Enter\): the page's buttons\n\nPress any key/);
    assert.equal(await page.$eval('#save-flight', (e) => e.disabled), true, 'still no flight');

    await page.keyboard.press('KeyX');
    await waitState(page, 'flight');
    await framesAfter(page, 5);
    assert.equal(await page.$eval('#restart', (e) => e.hidden), true);
    await page.click('#screenshot');
    await waitFor(page, 'the screenshot noted', () => document.getElementById('message').textContent.startsWith('Screenshot saved as skyroam-0001.png'));

    await page.keyboard.press('Escape');
    await waitState(page, 'ended');
    assert.equal(await page.$eval('#restart', (e) => e.hidden), false, 'the page offers to start again');
    await waitText(page, /^\s*$/);  // the text screen stays as the program left it: cleared by text mode
    // The flight's record is there to be saved.
    assert.equal(await page.$eval('#save-flight', (e) => e.disabled), false);

    await page.click('#restart');
    await waitState(page, 'prompt');
    await waitText(page, /city\.v10\n +1 file\(s\)/);
    assert.equal((await view(page)).runs, 2);
    // A name that does not open: its line waits on the screen, and in the page's bottom line.
    await page.keyboard.type('nothing-here.v10\n');
    await waitState(page, 'pause');
    await waitText(page, /Enter filename \(filename\.V10\) : nothing-here\.v10\n\n\nCannot open input file\.\nnothing-here\.v10: No such file or directory\nPress any key to continue \. \. \./);
    assert.equal(await message(page), 'Cannot open input file. nothing-here.v10: No such file or directory');
    assert.match(await page.$eval('#hint', (e) => e.textContent), /Press any key to continue/);
    await page.keyboard.press('KeyA');
    await waitState(page, 'help');
    // Nothing was loaded: the run ends with the status that says so.
    await page.keyboard.press('KeyB');
    await waitState(page, 'flight');
    await page.keyboard.press('Escape');
    await waitState(page, 'ended');
    assert.equal((await view(page)).status, 3);
    assert.match(await page.$eval('#hint', (e) => e.textContent), /nothing was loaded/);
    await page.close();
  });

  test('?file= types the name at the prompt; a bad setting says what is wrong', async () => {
    const page = await open('?file=city.v10');
    await waitState(page, 'help');
    await waitText(page, /HELP SCREEN/);
    assert.match((await view(page)).transcript, /Enter filename \(filename\.V10\) : city\.v10\n/, 'typed, and Enter pressed');
    assert.equal(await readout(page), null, 'no rates outside the flight');
    await page.close();

    // Named as the page's own parameters are.
    for (const [query, said] of [['?mouse=-2', /^mouse='-2' is not a factor above 0/], ['?hz=abc', /^hz='abc' is not a rate/]]) {
      const bad = await open(query);
      await waitState(bad, 'ended');
      assert.match(await message(bad), said);
      assert.equal((await view(bad)).status, 2);
      await bad.close();
    }
  });
});

describe('frames', () => {
  // A flight with a turn, a visit to the help screen and keys the viewer ignores.
  const FLIGHT = '32 0 0\n- 40 -120\n' + idle(60) + '63 0 0\n- 0 0\n65 0 0\n- -80 60\n' + idle(40) +
    '120,0,77 0 0\n- 3 -200\n' + idle(30);

  test('a replay presents exactly the frames of the native headless host', async () => {
    const native = nativeFrames(FLIGHT);
    assert.ok(native.length > 100, `the native host presented ${native.length} frames`);
    const page = await open(`?replay=${siteReplay('flight.replay', FLIGHT)}&file=city.v10&hz=0&hashes=1`);
    await waitState(page, 'ended', 30000);
    const hashes = (await view(page)).hashes;
    assert.equal(hashes.length, native.length, 'as many frames as the native host');
    const first = hashes.findIndex((h, i) => h !== native[i].hash);
    assert.equal(first, -1, `frame ${first} differs from the native host's`);
    assert.ok(new Set(hashes).size > 50, 'the frames differ from one another');
    await page.close();
  });

  test('the canvas shows the frame through the DAC, pixel for pixel at a whole multiple', async () => {
    // Turn, then turn back: the view stands still on a known frame.
    const STILL = '32 0 0\n- 64 -96\n' + idle(10) + '- -64 96\n' + idle(4000);
    const expected = nativeFrames('32 0 0\n- 64 -96\n' + idle(10) + '- -64 96\n' + idle(3)).at(-1);
    const page = await open(`?replay=${siteReplay('still.replay', STILL)}&file=city.v10`, { width: 1600, height: 1300 });
    await stageSize(page, 1600, 1200);
    await framesAfter(page, 40);
    await sleep(200);
    const box = await canvasBox(page);
    assert.deepEqual(box, { x: 0, y: (await stageBox(page)).y, width: 1600, height: 1200, canvasWidth: 1600, canvasHeight: 1200 });
    assert.equal((await view(page)).canvas.smooth, false);
    const shot = await stagePixels(page);
    assert.equal(shot.width, 1600);
    assert.equal(shot.height, 1200);
    // 1600x1200 is 5x6 of each pixel of the 320x200 frame.
    let wrong = 0, firstWrong = null;
    for (let y = 0; y < 1200; y++) {
      for (let x = 0; x < 1600; x++) {
        const index = expected.indices[Math.floor(y / 6) * 320 + Math.floor(x / 5)];
        const rgb = expected.palette[index];
        const at = (y * 1600 + x) * shot.channels;
        if (shot.pixels[at] !== rgb[0] || shot.pixels[at + 1] !== rgb[1] || shot.pixels[at + 2] !== rgb[2]) {
          wrong++;
          firstWrong ??= { x, y, shown: [...shot.pixels.subarray(at, at + 3)], expected: rgb };
        }
      }
    }
    assert.equal(wrong, 0, `${wrong} pixels differ, the first ${JSON.stringify(firstWrong)}`);
    await page.close();
  });
});

describe('input', () => {
  test('the mouse under pointer lock and the arrow keys turn the view; the record replays into the same frames', async () => {
    const page = await open('?file=city.v10&hashes=1');
    const downloads = await downloadsFolder(browser, work);
    await waitState(page, 'help');
    await page.keyboard.press(' ');
    await waitState(page, 'flight');
    await framesAfter(page, 10);

    // The window's centre, inside the stage: where Firefox keeps the pointer
    // while it is locked.
    const box = await stageBox(page);
    const centre = { x: page.viewport().width / 2, y: page.viewport().height / 2 };
    assert.ok(centre.y > box.y && centre.y < box.y + box.height, 'the window\'s centre is on the stage');
    await page.mouse.click(centre.x, centre.y);
    await waitFor(page, 'the pointer lock', () => window.skyroam.captured);
    // Moves the locked pointer by dx, dy. Chromium measures a move from where
    // the pointer was; Firefox from the window's centre, to which it then
    // puts the pointer back.
    let at = { ...centre };
    const moveLocked = async (dx, dy) => {
      const from = FIREFOX ? centre : at;
      at = { x: from.x + dx, y: from.y + dy };
      await page.mouse.move(at.x, at.y);
    };
    assert.match(await page.$eval('#hint', (e) => e.textContent), /lets the pointer go on ESC/);
    const still = (await view(page)).hashes.at(-1);
    await moveLocked(70, 0);
    await framesAfter(page, (await view(page)).presented + 10);
    const turned = (await view(page)).hashes.at(-1);
    assert.notEqual(turned, still, 'the mouse turned the view');
    // Back again, then the arrows.
    await moveLocked(-70, 0);
    await sleep(100);
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await waitReadout(page, 'turn -64  speed 0  height 0  pitch 0');
    const turning = await framesFrom(page, (await view(page)).presented, 5);
    assert.equal(new Set(turning).size, 5, 'the arrows keep the view turning');

    // Space brakes, and so does the middle button: the view stands still.
    await page.keyboard.press(' ');
    await waitReadout(page, 'turn 0  speed 0  height 0  pitch 0');
    await assertStill(page, 'after Space');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    await waitReadout(page, 'turn 0  speed -64  height 0  pitch 0');
    await page.mouse.click(centre.x, centre.y, { button: 'middle' });
    await waitReadout(page, 'turn 0  speed 0  height 0  pitch 0');
    await assertStill(page, 'after the middle button');
    assert.equal((await view(page)).state, 'flight');

    // ESC: the browser lets the pointer go; the next ESC ends the program.
    await page.evaluate(() => document.exitPointerLock());
    await waitFor(page, 'the pointer let go', () => !window.skyroam.captured);
    await page.keyboard.press('Escape');
    await waitState(page, 'ended');
    const hashes = (await view(page)).hashes;

    await page.click('#save-flight');
    await waitFor(page, 'nothing', () => true);
    let record = null;
    for (let i = 0; i < 50 && !record; i++) {
      await sleep(100);
      const file = join(downloads, 'skyroam-flight.replay');
      if (existsSync(file)) record = readFileSync(file, 'utf8');
    }
    assert.ok(record, 'the flight was saved as skyroam-flight.replay');
    assert.match(record, /# typed at the prompt: city\.v10/);
    const motion = record.split('\n').filter((l) => /^[-\d,]+ -?\d+ -?\d+$/.test(l)).map((l) => l.split(' ').map(Number));
    assert.ok(motion.some(([, h]) => h > 0), 'a move to the right is a positive count');
    // Right 70 and back, two Left arrows of a step (32 counts) each and the
    // brake; two Up arrows and the brake.
    assert.match(record, /^- 64 0$/m, 'the brake as the motion it delivered');
    assert.match(record, /^- 0 64$/m, 'the brake as the motion it delivered');
    assert.equal(motion.reduce((sum, [, h]) => sum + h, 0), 0, 'the motion adds up');
    assert.equal(motion.reduce((sum, [, , v]) => sum + v, 0), 0, 'the motion adds up');

    const native = nativeFrames(record);
    assert.equal(native.length, hashes.length, 'the record replays into as many frames');
    const first = hashes.findIndex((h, i) => h !== native[i].hash);
    assert.equal(first, -1, `frame ${first} of the record's replay differs from the page's`);
    await page.close();
  });

  test('a drag on a touch screen steers; Alt+Enter is fullscreen; Screenshot saves the picture', async () => {
    const page = await open('?file=city.v10&hashes=1', { width: 1000, height: 800, hasTouch: true });
    const downloads = await downloadsFolder(browser, work);
    await waitState(page, 'help');
    await page.keyboard.press(' ');
    await waitState(page, 'flight');
    await framesAfter(page, 10);
    const still = (await view(page)).hashes.at(-1);
    const box = await stageBox(page);
    const x = box.x + box.width / 2, y = box.y + box.height / 2;
    await page.touchscreen.touchStart(x, y);
    for (let i = 1; i <= 10; i++) await page.touchscreen.touchMove(x + i * 20, y);
    await page.touchscreen.touchEnd();
    await framesAfter(page, (await view(page)).presented + 10);
    assert.notEqual((await view(page)).hashes.at(-1), still, 'the drag turned the view');
    // Across the whole picture is 320 counts.
    const counts = Math.trunc(200 * 320 / (await canvasBox(page)).width);
    await waitReadout(page, `turn +${counts}  speed 0  height 0  pitch 0`);
    await page.tap('#brake');
    await waitReadout(page, 'turn 0  speed 0  height 0  pitch 0');
    await assertStill(page, 'after the Brake button');

    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await waitFor(page, 'fullscreen', () => document.fullscreenElement === document.documentElement);
    assert.equal((await view(page)).state, 'flight', 'Alt+Enter does not reach the program');
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await waitFor(page, 'fullscreen ended', () => document.fullscreenElement === null);

    await page.click('#screenshot');
    let png = null;
    for (let i = 0; i < 50 && !png; i++) {
      await sleep(100);
      const file = join(downloads, 'skyroam-0001.png');
      if (existsSync(file)) png = decodePng(file);
    }
    assert.ok(png, 'the picture was saved as skyroam-0001.png');
    assert.deepEqual([png.width, png.height], [320, 200]);
    await page.close();
  });

  test('Page Up, Home, the wheel and a two-finger drag raise and tilt the view; Space stops the climb', async () => {
    const page = await open('?file=city.v10&hashes=1', { width: 1000, height: 800, hasTouch: true });
    await waitState(page, 'help');
    await page.keyboard.press(' ');
    await waitState(page, 'flight');
    await framesAfter(page, 10);
    const level = (await view(page)).hashes.at(-1);
    const height = async () => Number((await readout(page)).match(/height (-?\d+)/)[1]);
    const waitHeight = (what, above) => waitFor(page, what, (least) => {
      const m = /height (-?\d+)/.exec(document.getElementById('readout').textContent);
      return m && Number(m[1]) > least;
    }, 5000, above);

    await page.keyboard.press('PageUp');
    await page.keyboard.press('Home');
    await waitFor(page, 'pitch +8', () => / {2}pitch \+8$/.test(document.getElementById('readout').textContent));
    await waitHeight('the climb', 5);
    assert.notEqual((await view(page)).hashes.at(-1), level, 'the view rose and tilted');
    await page.keyboard.press(' ');
    await sleep(400);
    const braked = await height();
    await assertStill(page, 'after Space');
    assert.equal(await height(), braked, 'the brake stopped the climb');

    // The wheel over the picture: a notch up is a press of Page Up.
    const box = await stageBox(page);
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.wheel({ deltaY: -100 });
    await waitHeight('the wheel\'s climb', braked + 5);
    await page.keyboard.press(' ');
    await sleep(400);
    const wheeled = await height();

    // Two fingers dragged up climb as well. Real touch points go in through
    // Chromium's DevTools protocol; WebDriver BiDi has none to send, so in
    // Firefox the drag is left to the Chromium run.
    if (!FIREFOX) {
      const session = await page.createCDPSession();
      const x = box.x + box.width / 2, y = box.y + box.height / 2;
      const fingers = (dy) => [{ x: x - 40, y: y + dy, id: 1 }, { x: x + 40, y: y + dy, id: 2 }];
      await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: fingers(0) });
      for (let i = 1; i <= 10; i++) await session.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: fingers(-10 * i) });
      await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await session.detach();
      await waitHeight('the drag\'s climb', wheeled + 5);
      assert.match(await readout(page), /^turn 0  speed 0 /, 'two fingers do not steer');
    }

    await page.keyboard.press('End');
    await page.keyboard.press('End');
    await waitFor(page, 'pitch -8', () => / {2}pitch -8$/.test(document.getElementById('readout').textContent));
    await page.keyboard.press('Delete');
    await waitFor(page, 'level', () => / {2}pitch 0$/.test(document.getElementById('readout').textContent));
    assert.deepEqual(page.errors, []);

    // The saved flight, climbs, pitches and brakes as the keys they were, replays natively.
    await page.keyboard.press('Escape');
    await waitState(page, 'ended');
    const hashes = (await view(page)).hashes;
    const downloads = await downloadsFolder(browser, work);
    await page.click('#save-flight');
    let record = null;
    for (let i = 0; i < 50 && !record; i++) {
      await sleep(100);
      const file = join(downloads, 'skyroam-flight.replay');
      if (existsSync(file)) record = readFileSync(file, 'utf8');
    }
    assert.ok(record, 'the flight was saved');
    assert.match(record, /^0,73 /m, 'Page Up as the PC\'s extended key');
    assert.match(record, /0,76/, 'the brake stopped the climb with its key');
    const native = nativeFrames(record);
    assert.equal(native.length, hashes.length, 'the record replays into as many frames');
    const first = hashes.findIndex((h, i) => h !== native[i].hash);
    assert.equal(first, -1, `frame ${first} of the record's replay differs from the page's`);
    await page.close();
  });

  test('a dropped .v10 is listed and loads; a bad one gets the loader\'s message', async () => {
    const boxes = join(work, 'boxes.v10');
    writeFileSync(boxes, readFileSync(join(ROOT, 'tests/data/golden/boxes-1000.v10')));
    const big = join(work, 'too-big.v10');
    const over = Buffer.alloc(4);
    over.writeInt16LE(1001, 0);  // more vertices than the viewer takes
    writeFileSync(big, over);

    const page = await open();
    await waitState(page, 'prompt');
    await dropFiles(page, [boxes, big]);
    await waitFor(page, 'the new listing', () => window.skyroam.state === 'prompt' && window.skyroam.text.includes('3 file(s)'));
    assert.match(await textScreen(page), /boxes\.v10 +city\.v10 +too-big\.v10\n +3 file\(s\)/);

    // The loader's message on the text screen, waiting for a key, and in the bottom line.
    await page.keyboard.type('too-big.v10\n');
    await waitState(page, 'pause');
    const refused = 'Bad V10 file: it announces 1001 vertices, but 0 to 1000 are allowed.';
    await waitText(page, /: too-big\.v10\n\n\nBad V10 file: it announces 1001 vertices, but 0 to 1000 are allowed\.\nPress any key to continue \. \. \.\n/);
    assert.equal(await message(page), refused);
    await sleep(300);
    assert.equal((await view(page)).state, 'pause', 'the message waits for a key');
    await page.keyboard.press('Escape');  // leaves the pause only
    await waitState(page, 'help');
    await page.keyboard.press('Escape');  // leaves the help screen only
    await waitState(page, 'flight');
    await page.keyboard.press('Escape');
    await waitState(page, 'ended');

    await page.click('#restart');
    await waitState(page, 'prompt');
    await waitText(page, /3 file\(s\)/);  // the files stay while the page is open
    await page.keyboard.type('boxes.v10\n');
    await waitState(page, 'help');
    await page.keyboard.press(' ');
    await waitState(page, 'flight');
    await framesAfter(page, 5);
    assert.doesNotMatch((await view(page)).transcript, /Bad V10 file|cannot open/i);
    await page.close();

    // The picker adds files as a drop does.
    const picked = await open();
    await waitState(picked, 'prompt');
    const input = await picked.$('#file-picker');
    await input.uploadFile(boxes);
    await waitFor(picked, 'the picked file', () => window.skyroam.state === 'prompt' && window.skyroam.text.includes('2 file(s)'));
    await picked.close();
  });
});

describe('names beyond ASCII', () => {
  test('a dropped file named beyond ASCII is listed as the code page shows it and opens when typed', async () => {
    const folder = mkdtempSync(join(work, 'names-'));
    const model = readFileSync(join(ROOT, 'tests/data/golden/boxes-1000.v10'));
    // é is in the code page; ň is not, and shows as its small square.
    for (const name of ['café.v10', 'Plzeň.v10']) writeFileSync(join(folder, name), model);
    for (const [name, listed] of [['café.v10', 'café.v10'], ['Plzeň.v10', 'Plze■.v10']]) {
      const page = await open();
      await waitState(page, 'prompt');
      await dropFiles(page, [join(folder, name)]);
      await waitFor(page, 'the new listing', () => window.skyroam.state === 'prompt' && window.skyroam.text.includes('2 file(s)'));
      assert.ok((await textScreen(page)).includes(listed), `${listed} is listed:\n${await textScreen(page)}`);
      await typeKeys(page, name);
      await waitText(page, new RegExp(': ' + listed + '$', 'm'));
      await page.keyboard.press('Enter');
      await waitState(page, 'help');
      assert.doesNotMatch((await view(page)).transcript, /Bad V10 file|Cannot open/, name);
      assert.equal(await message(page), 'Added ' + name + '.', 'no failure line');
      await page.keyboard.press(' ');
      await waitState(page, 'flight');
      await page.close();
    }
  });

  test('names the listing would not show are not added: over 255 bytes of UTF-8, or ".v10" alone', async () => {
    // No disk holds a name over 255 bytes: the files are made in the page and
    // handed to the picker, as a drop from elsewhere would hand them over.
    const model = [...readFileSync(join(ROOT, 'tests/data/golden/boxes-1000.v10'))];
    // 126 é are 252 bytes of UTF-8 but 126 UTF-16 units: with ".v10", 256 bytes.
    const long = 'é'.repeat(126) + '.v10', fits = 'é'.repeat(125) + 'e.v10';
    const pick = (names) => page.evaluate((names, bytes) => {
      const picker = document.getElementById('file-picker');
      const files = new DataTransfer();
      for (const name of names) files.items.add(new File([new Uint8Array(bytes)], name));
      picker.files = files.files;
      picker.dispatchEvent(new Event('change'));
    }, names, model);
    const page = await open();
    await waitState(page, 'prompt');
    await pick([long, '.v10']);
    await waitFor(page, 'the refusal', () => /Not added/.test(document.getElementById('message').textContent));
    assert.equal(await message(page), 'Not added (the page reads .v10 models and imports OBJ, glTF, GLB, STL ' +
                 'and PLY; v10 import converts COLLADA, FBX, 3DS and more): ' + long + ', .v10');
    await pick([fits]);
    await waitFor(page, 'the new listing', () => window.skyroam.state === 'prompt' && window.skyroam.text.includes('2 file(s)'));
    await page.close();
  });

  test('?file= with a NUL in it opens nothing', async () => {
    const page = await open('?file=city.v10%00.txt');
    await waitState(page, 'prompt');
    assert.match(await message(page), /file= name holds a NUL/);
    assert.doesNotMatch((await view(page)).transcript, /Enter filename \(filename\.V10\) : city/);
    await page.close();
  });
});

describe('pace and picture', () => {
  test('passes stay at 70.086 a second', async () => {
    const page = await open('?file=city.v10');
    await waitState(page, 'help');
    await page.keyboard.press(' ');
    await waitState(page, 'flight');
    await sleep(500);
    // Each pass's tick, since a still camera's passes are seen in batches;
    // never more than a batch behind.
    const at = () => page.evaluate(() => [window.skyroam.presented, window.skyroam.presentedTick, performance.now()]);
    const first = await at();
    await sleep(10000);
    const last = await at();
    const rate = (last[0] - first[0]) / ((last[1] - first[1]) / 1000);
    assert.ok(Math.abs(rate - VGA_HZ) / VGA_HZ < 0.01, `${rate.toFixed(3)} passes a second`);
    assert.ok((last[1] - first[1]) / (last[2] - first[2]) > 0.97, 'the passes keep up with the clock');
    assert.ok(last[2] - last[1] < 400, `${(last[2] - last[1]).toFixed(0)} ms behind`);
    await page.close();
  });

  test('a still camera runs its passes in batches, on their ticks; a key reaches the pass it reaches one a refresh', async () => {
    const page = await open('?file=city.v10&hashes=1');
    await waitState(page, 'help');
    await page.keyboard.press(' ');
    await waitState(page, 'flight');
    await page.evaluate(() => {
      window.keyTimes = [];
      addEventListener('keydown', () => window.keyTimes.push(performance.now()), true);
    });
    // A key's pass: the first whose tick is after the key came, and how many
    // passes later the frame first changed.
    let keyPass = 0;
    const passesToChange = async (key) => {
      const presented = (await view(page)).presented;
      await page.keyboard.press(key);
      await framesAfter(page, presented + 30);
      const v = await view(page);
      const time = await page.evaluate(() => window.keyTimes.at(-1));
      const pass = v.ticks.findIndex((t) => t > time);
      assert.ok(pass > 0, 'the key came during the flight');
      keyPass = pass;
      return v.hashes.slice(pass).findIndex((h) => h !== v.hashes[pass - 1]);
    };
    // One a refresh, a key is given as it comes; when the page runs behind
    // (a loaded machine) the passes due before it may not have run yet, so
    // it can reach a pass early, never late: the latest of three is the rule.
    let atOnce = -1;
    for (let i = 0; i < 3; i++) {
      if (i) {
        await page.keyboard.press(' ');
        await waitReadout(page, 'turn 0  speed 0  height 0  pitch 0');
      }
      await sleep(300);
      atOnce = Math.max(atOnce, await passesToChange('ArrowRight'));
    }
    assert.ok(atOnce >= 0 && atOnce <= 3, `one a refresh: the frame changed ${atOnce} passes after the key's`);
    await page.keyboard.press(' ');
    await waitReadout(page, 'turn 0  speed 0  height 0  pitch 0');
    const stillFrom = (await view(page)).presented;
    // Still for a while: the page sees the passes late, a batch at a time.
    await sleep(3000);
    const behind = await page.evaluate(async () => {
      let most = 0;
      for (const end = performance.now() + 1000; performance.now() < end;) {
        most = Math.max(most, performance.now() - window.skyroam.presentedTick);
        await new Promise((r) => setTimeout(r, 5));
      }
      return most;
    });
    assert.ok(behind > 100, `the passes run in batches: at most ${behind.toFixed(0)} ms behind`);
    assert.ok(behind < 400, `a batch at a time: ${behind.toFixed(0)} ms behind`);
    assert.equal(await passesToChange('ArrowRight'), atOnce, 'the key reached the same pass after its time');
    // Every pass of the still spell kept to the grid of ticks, batched or not.
    const ticks = (await view(page)).ticks.slice(stillFrom, keyPass + 1);
    const period = 1000 / VGA_HZ;
    const off = ticks.slice(1).filter((t, i) => Math.abs(t - ticks[i] - period) > 0.01).length;
    assert.equal(off, 0, `${off} passes off the grid of ticks`);
    await page.close();
  });

  test('a still picture is drawn into the page once; a turn draws every changed frame', async () => {
    const page = await open('?file=city.v10');
    await waitState(page, 'help');
    const atHelp = (await view(page)).uploads;
    await sleep(1000);
    assert.ok((await view(page)).uploads - atHelp <= 10, 'the help screen: the cursor blinks at most');
    await page.keyboard.press(' ');
    await waitState(page, 'flight');
    await sleep(300);
    const still = await view(page);
    await framesAfter(page, still.presented + 200);
    assert.equal((await view(page)).uploads, still.uploads, 'a still camera for 200 passes');
    await page.keyboard.down('ArrowRight');
    await sleep(1000);
    await page.keyboard.up('ArrowRight');
    const turned = await view(page);
    assert.ok(turned.uploads - still.uploads > 20, `a turn: ${turned.uploads - still.uploads} pictures`);
    await page.close();
  });

  test('a hidden page pauses the flight, and it goes on without a rush of passes', async () => {
    const page = await open('?file=city.v10');
    await waitState(page, 'help');
    await page.keyboard.press(' ');
    await waitState(page, 'flight');
    await sleep(300);
    const other = await browser.newPage();
    await other.bringToFront();
    await waitFor(page, 'the page hidden', () => document.visibilityState === 'hidden');
    const hidden = (await view(page)).presented;
    await sleep(2000);
    assert.ok((await view(page)).presented - hidden <= 1, 'no passes while hidden');
    await page.bringToFront();
    await waitFor(page, 'the page shown', () => document.visibilityState === 'visible');
    const shown = await page.evaluate(() => [window.skyroam.presented, performance.now()]);
    await sleep(1000);
    const later = await page.evaluate(() => [window.skyroam.presented, performance.now()]);
    const rate = (later[0] - shown[0]) / ((later[1] - shown[1]) / 1000);
    assert.ok(rate < VGA_HZ * 1.1, `${rate.toFixed(1)} passes a second after the return`);
    assert.ok(rate > VGA_HZ * 0.8, `${rate.toFixed(1)} passes a second after the return`);
    await other.close();
    await page.close();
  });

  test('resizing keeps 4:3, centred, whole multiples then a smooth step', async () => {
    const page = await open('?file=city.v10');
    await waitState(page, 'help');
    const sizes = [[800, 600, 1], [1000, 560, 1], [500, 900, 1], [1600, 1200, 1], [800, 600, 2], [333, 250, 1.5]];
    for (const mode of ['text', 'graphics']) {
      if (mode === 'graphics') {
        await page.keyboard.press(' ');
        await waitState(page, 'flight');
      }
      const source = mode === 'text' ? TEXT : GRAPHICS;
      for (const [w, h, ratio] of sizes) {
        await stageSize(page, w, h, ratio);
        await waitFor(page, `the picture at ${w}x${h}`, (w, h, r) => {
          const c = document.getElementById('screen').getBoundingClientRect();
          return Math.abs(c.width * 3 - c.height * 4) < 4 && (Math.abs(c.width - w) < 1 || Math.abs(c.height - h) < 1) &&
            window.skyroam.canvas && window.skyroam.canvas.width % 1 === 0;
        }, 5000, w, h, ratio);
        await sleep(50);
        const c = await canvasBox(page);
        const device = { width: Math.round(c.width * ratio), height: Math.round(c.height * ratio) };
        assert.ok(Math.abs(device.width * 3 - device.height * 4) <= 4, `${mode} ${w}x${h}@${ratio}: ${JSON.stringify(device)} is 4:3`);
        assert.ok(Math.abs(c.x * 2 + c.width - w) <= 1 && Math.abs((c.y - (await stageBox(page)).y) * 2 + c.height - h) <= 1,
          `${mode} ${w}x${h}: centred`);
        // The canvas holds whole multiples of the picture: the largest that
        // fits, at least 2x where the picture is larger than the screen.
        const k = (target, size) => Math.max(1, Math.floor(target / size) < 2 && target > size ? 2 : Math.floor(target / size));
        assert.equal(c.canvasWidth, k(device.width, source.width) * source.width, `${mode} ${w}x${h}@${ratio}: canvas width`);
        assert.equal(c.canvasHeight, k(device.height, source.height) * source.height, `${mode} ${w}x${h}@${ratio}: canvas height`);
        const exact = c.canvasWidth === device.width && c.canvasHeight === device.height;
        assert.equal((await view(page)).canvas.smooth, !exact, `${mode} ${w}x${h}: smoothed only when not exact`);
      }
    }
    await page.close();
  });
});
