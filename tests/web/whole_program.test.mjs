// The page as the whole program: every frame on the canvas, a flight shared
// as a link, a second visit with no network. In Debian's Chromium or Firefox
// ESR, headless, against build-web/site; the native headless host
// (build/skyroam) gives the frames the page must show.
//   node --test tests/web/whole_program.test.mjs
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { deflateSync, inflateSync } from 'node:zlib';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { downloadsFolder, launch, serve } from './browser.mjs';
import { readFrame } from './png.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SITE = process.env.SKYROAM_SITE || join(ROOT, 'build-web/site');
const NATIVE = process.env.SKYROAM_NATIVE || join(ROOT, 'build/skyroam');
const V10 = process.env.SKYROAM_V10 || join(ROOT, 'build/tools/v10');

const work = mkdtempSync(join(tmpdir(), 'skyroam-whole-test-'));
const fixtures = join(work, 'site');
mkdirSync(fixtures);
let site, browser;

before(async () => {
  for (const f of ['index.html', 'skyroam.js', 'skyroam.wasm', 'city.v10'])
    assert.ok(existsSync(join(SITE, f)), `${SITE}/${f} is missing: build the site with scripts/web`);
  assert.ok(existsSync(NATIVE), `${NATIVE} is missing: build the viewer with scripts/build plain`);
  assert.ok(existsSync(V10), `${V10} is missing: build it with scripts/build plain`);
  site = await serve([SITE, fixtures]);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (site) await site.close();
  rmSync(work, { recursive: true, force: true });
});

const idle = (n) => '- 0 0\n'.repeat(n);

async function open(query = '', before = null, at = site) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.setViewport({ width: 800, height: 700 });
  if (before) await page.evaluateOnNewDocument(before);
  await page.goto(at.url + query);
  return page;
}

async function waitFor(page, what, condition, timeout = 10000, ...args) {
  try {
    await page.waitForFunction(condition, { timeout, polling: 20 }, ...args);
  } catch (e) {
    const v = await page.evaluate(() => ({ state: window.skyroam?.state, text: window.skyroam?.text })).catch(() => ({}));
    const message = await page.$eval('#message', (m) => m.textContent).catch(() => '');
    throw new Error(`timed out waiting for ${what}; the page: state ${v.state}, message '${message}', ` +
      `errors ${JSON.stringify(page.errors)}\n${v.text}`);
  }
}

const waitState = (page, state, timeout) =>
  waitFor(page, `state ${state}`, `window.skyroam && window.skyroam.state === '${state}'`, timeout);

// The headless host playing a replay: the frames it presents.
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

// FNV-1a over a frame's 320x200 pixels as RGB, as the page's canvas shows them.
function rgbHash(frame) {
  let h = 2166136261;
  for (const index of frame.indices) for (const c of frame.palette[index]) h = Math.imul(h ^ c, 16777619) >>> 0;
  return h;
}

// Run in the page before its own script: at each frame presented, the
// page's canvas is read back, one pixel at the centre of each of the
// frame's 320x200, and its FNV-1a over RGB kept in window.canvasHashes.
function readCanvasAtEachFrame() {
  window.canvasHashes = [];
  let view;
  Object.defineProperty(window, 'skyroam', {
    configurable: true,
    get: () => view,
    set: (v) => {
      view = v;
      let presented = v.presented;
      Object.defineProperty(v, 'presented', {
        enumerable: true,
        get: () => presented,
        set: (n) => {
          if (n > presented) {
            const canvas = document.getElementById('screen');
            const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
            let h = 2166136261;
            for (let y = 0; y < 200; y++) {
              const cy = Math.floor((y + 0.5) * canvas.height / 200);
              for (let x = 0; x < 320; x++) {
                const at = (cy * canvas.width + Math.floor((x + 0.5) * canvas.width / 320)) * 4;
                for (let c = 0; c < 3; c++) h = Math.imul(h ^ data[at + c], 16777619) >>> 0;
              }
            }
            window.canvasHashes.push(h);
          }
          presented = n;
        },
      });
    },
  });
}

describe('every frame on the canvas', () => {
  test('the frames after each help screen are on the canvas when they are presented', async () => {
    // Turning throughout, with two visits to the help screen.
    const FLIGHT = '32 0 0\n- 60 -40\n' + idle(20) + '63 0 0\n- 0 0\n65 0 0\n' + idle(20) + '63 0 0\n66 0 0\n' + idle(20);
    const native = nativeFrames(FLIGHT);
    const expected = native.map(rgbHash);
    // The turn goes on through the help screen: the frames after it differ.
    assert.ok(new Set(expected).size > 50, 'the frames differ from one another');
    writeFileSync(join(fixtures, 'help-turn.replay'), FLIGHT);
    const page = await open('?replay=help-turn.replay&file=city.v10', readCanvasAtEachFrame);
    await waitState(page, 'ended', 30000);
    const shown = await page.evaluate(() => window.canvasHashes);
    assert.equal(shown.length, expected.length, 'as many frames as the native host');
    const first = shown.findIndex((h, i) => h !== expected[i]);
    assert.equal(first, -1, `frame ${first} was not on the canvas when presented`);
    await page.close();
  });
});

describe('a flight as a link', () => {
  test('Share flight puts the flight in the fragment; the link replays it into the native frames', async () => {
    const page = await open('?file=city.v10');
    await waitState(page, 'help');
    await page.keyboard.press(' ');
    await waitState(page, 'flight');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowUp');
    await page.waitForFunction(() => window.skyroam.presented > 40, { polling: 20 });
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction(() => window.skyroam.presented > 70, { polling: 20 });
    await page.keyboard.press('Escape');
    await waitState(page, 'ended');
    await page.click('#share-flight');
    await waitFor(page, 'the link', () => location.hash.startsWith('#flight='));
    const fragment = await page.evaluate(() => location.hash);
    assert.match(await page.$eval('#message', (m) => m.textContent), /link to this flight is in the address bar/);
    await page.close();

    // Deflate in base64url: the record itself, naming the model.
    const record = inflateSync(Buffer.from(fragment.slice('#flight='.length), 'base64url')).toString('latin1');
    assert.match(record, /^# typed at the prompt: city\.v10$/m);
    const native = nativeFrames(record);
    assert.ok(new Set(native.map((f) => f.hash)).size > 20, 'the flight turns and moves');

    const shared = await open('?hashes=1&hz=0' + fragment);
    await waitState(shared, 'ended', 30000);
    const hashes = await shared.evaluate(() => window.skyroam.hashes);
    assert.equal(hashes.length, native.length, 'as many frames as the native host');
    const first = hashes.findIndex((h, i) => h !== native[i].hash);
    assert.equal(first, -1, `frame ${first} differs from the native host's`);
    assert.equal(await shared.$eval('#share-flight', (b) => b.disabled), true, 'a replay is not shared again');
    await shared.close();
  });

  test('a model named beyond ASCII goes into the link and comes back out of it', async () => {
    const name = 'Zürich ✈.v10';
    const folder = mkdtempSync(join(work, 'named-'));
    cpSync(join(ROOT, 'data/city.v10'), join(fixtures, name));
    cpSync(join(ROOT, 'data/city.v10'), join(folder, name));
    // The page keeps the model (Keep files), so that its next start types it.
    const adding = await open();
    await waitState(adding, 'prompt');
    await adding.click('#keep-files');
    await (await adding.$('#file-picker')).uploadFile(join(folder, name));
    await waitFor(adding, 'the listing', () => window.skyroam.state === 'prompt' && window.skyroam.text.includes('2 file(s)'));
    await adding.close();
    const page = await open('?file=' + encodeURIComponent(name));
    await waitState(page, 'help');
    await page.keyboard.press(' ');
    await waitState(page, 'flight');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowUp');
    await page.waitForFunction(() => window.skyroam.presented > 40, { polling: 20 });
    await page.keyboard.press('Escape');
    await waitState(page, 'ended');
    await page.click('#share-flight');
    await waitFor(page, 'the link', () => location.hash.startsWith('#flight='));
    const fragment = await page.evaluate(() => location.hash);
    await page.click('#keep-files');  // the kept files go
    await waitFor(page, 'the kept files gone', () => localStorage.getItem('skyroam-keep-files') === '0');
    await page.close();

    // The record names the model in UTF-8, as typed.
    const record = inflateSync(Buffer.from(fragment.slice('#flight='.length), 'base64url')).toString('utf8');
    assert.ok(record.split('\n').includes('# typed at the prompt: ' + name), record.slice(0, 400));
    const native = nativeFrames(record, name, folder);

    // A new page with nothing of the model but the site's file of that name.
    const shared = await open('?hashes=1&hz=0' + fragment);
    await waitState(shared, 'ended', 30000);
    const hashes = await shared.evaluate(() => window.skyroam.hashes);
    assert.equal(hashes.length, native.length, 'as many frames as the native host');
    const first = hashes.findIndex((h, i) => h !== native[i].hash);
    assert.equal(first, -1, `frame ${first} differs from the native host's`);
    assert.deepEqual(shared.errors, []);
    await shared.close();
    rmSync(join(fixtures, name));
  });

  test('a flight too long for a link says so and offers the replay file instead', async () => {
    const downloads = await downloadsFolder(browser, work);
    // A deflate that gives 40,000 bytes of noise, 53 KB of base64url: as a
    // long flight's record deflates to, without the minutes of flying.
    const page = await open('?file=city.v10', () => {
      window.CompressionStream = class {
        constructor() {
          let seed = 1;
          const noise = new Uint8Array(40000).map(() => (seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) >>> 24);
          const stream = new TransformStream({ transform() {}, flush(out) { out.enqueue(noise); } });
          this.readable = stream.readable;
          this.writable = stream.writable;
        }
      };
    });
    await waitState(page, 'help');
    await page.keyboard.press(' ');
    await waitState(page, 'flight');
    await page.keyboard.press('ArrowLeft');
    await page.waitForFunction(() => window.skyroam.presented > 20, { polling: 20 });
    await page.keyboard.press('Escape');
    await waitState(page, 'ended');
    await page.click('#share-flight');
    await waitFor(page, 'the message', () => /too long/.test(document.getElementById('message').textContent));
    assert.equal(await page.$eval('#message', (m) => m.textContent),
      'This flight is too long for a link (53 KB, a link holds 32 KB): Save flight saves it as a replay file instead.');
    assert.equal(await page.evaluate(() => location.hash), '', 'no link in the address bar');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'save-flight', 'Save flight is offered');
    await page.keyboard.press('Enter');
    const record = (await downloaded(downloads, 'skyroam-flight.replay')).toString('utf8');
    assert.match(record, /^# typed at the prompt: city\.v10$/m);
    assert.ok(new Set(nativeFrames(record).map((f) => f.hash)).size > 5, 'the saved file is the flight');
    await page.close();
  });

  test('a link through a model the site does not have says so; a broken one too', async () => {
    const other = (name) => deflateSync(Buffer.from('# typed at the prompt: ' + name + '\n- 0 0\n')).toString('base64url');
    for (const [fragment, said] of [
      [other('elsewhere.v10'), /flies through elsewhere\.v10, which this site does not have/],
      // The name is the whole line, whatever it holds but the newline.
      [other('a\u2028b.v10'), /flies through a\u2028b\.v10, which this site does not have/],
      ['not*base64', /could not be read: it is not base64url/],
      [deflateSync(Buffer.from('- 0 0\n')).toString('base64url'), /could not be read: it names no model/],
    ]) {
      const page = await open('#flight=' + fragment);
      await waitState(page, 'prompt');
      assert.match(await page.$eval('#message', (m) => m.textContent), said);
      await page.close();
    }
  });
});

describe('installable and offline', () => {
  test('the manifest names the app and its icons; a second visit with no network loads and flies; a new site replaces the kept one', async () => {
    // A site of its own, so that a new version of it can be made.
    const copy = join(work, 'kept-site');
    cpSync(SITE, copy, { recursive: true });
    const own = await serve([copy]);
    try {
      const manifest = JSON.parse(readFileSync(join(copy, 'manifest.webmanifest'), 'utf8'));
      assert.equal(manifest.name, 'SKYROAM');
      assert.ok(manifest.theme_color);
      for (const icon of manifest.icons) {
        const png = readFileSync(join(copy, icon.src));
        assert.equal(`${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`, icon.sizes, `${icon.src} is the size it says`);
      }

      const first = await open('?file=city.v10', null, own);
      await waitFor(first, 'the service worker in charge', () => navigator.serviceWorker.controller !== null, 20000);
      const kept = await first.evaluate(() => caches.keys());
      assert.equal(kept.length, 1, 'one copy of the site');
      await first.close();

      const offline = async (check) => {
        own.down(true);
        const page = await browser.newPage();
        page.errors = [];
        page.on('pageerror', (e) => page.errors.push(e.message));
        // Puppeteer's offline mode where the browser has it (Chromium); the
        // server is down for both.
        await page.setOfflineMode(true).catch(() => {});
        await page.goto(own.url + '?file=city.v10');
        await check(page);
        await page.close();
        own.down(false);
      };
      await offline(async (page) => {
        await waitState(page, 'help');
        await page.keyboard.press(' ');
        await waitState(page, 'flight');
        await page.keyboard.press('ArrowLeft');
        await page.waitForFunction(() => window.skyroam.presented > 20 && window.skyroam.readout.startsWith('turn -32'), { polling: 20 });
        assert.deepEqual(page.errors, []);
      });

      // A new site: another page.css, and so another worker.
      const css = readFileSync(join(copy, 'page.css'), 'utf8') + '\n/* the new site */\n';
      writeFileSync(join(copy, 'page.css'), css);
      const worker = readFileSync(join(copy, 'sw.js'), 'utf8');
      const version = /const VERSION = '(\w+)'/.exec(worker)[1];
      writeFileSync(join(copy, 'sw.js'), worker.replace(version, 'new' + version));
      const next = await open('?file=city.v10', null, own);
      await waitFor(next, 'the new copy', (name) => caches.keys().then((k) => k.length === 1 && k[0] === name), 20000, 'skyroam-new' + version);
      await next.close();
      await offline(async (page) => {
        await waitState(page, 'help');
        const shown = await page.evaluate(() => fetch('page.css').then((r) => r.text()));
        assert.equal(shown, css, 'the new site, with no network');
      });
    } finally {
      own.down(false);
      await own.close();
    }
  });
});

// Waits for a file the browser downloads into folder.
async function downloaded(folder, name) {
  const path = join(folder, name);
  for (let i = 0; i < 100; i++) {
    if (existsSync(path)) {
      const bytes = readFileSync(path);
      if (bytes.length > 0) return bytes;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`${name} was not downloaded`);
}

describe('GIF recording', () => {
  test('Record makes the GIF of the flight that v10 fly makes of the saved flight, byte for byte', async () => {
    const downloads = await downloadsFolder(browser, work);
    const page = await open('?file=city.v10');
    await waitState(page, 'help');
    await page.click('#record');
    await waitFor(page, 'the recording', () => document.getElementById('record').textContent === 'Stop recording');
    await page.keyboard.press(' ');
    await waitState(page, 'flight');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowUp');
    await page.waitForFunction(() => window.skyroam.presented > 50, { polling: 20 });
    // A visit to the help screen: the GIF goes on with the passes after it.
    await page.keyboard.press('?');
    await waitState(page, 'help');
    await page.keyboard.press('KeyX');
    await waitState(page, 'flight');
    await page.waitForFunction(() => window.skyroam.presented > 90, { polling: 20 });
    await page.keyboard.press('Escape');
    await waitState(page, 'ended');
    assert.equal(await page.$eval('#record', (b) => b.textContent), 'Record', 'the end of the flight ends the recording');
    assert.match(await page.$eval('#message', (m) => m.textContent), /Recording saved as skyroam-0001\.gif/);
    const gif = await downloaded(downloads, 'skyroam-0001.gif');
    await page.click('#save-flight');
    const replay = join(work, 'saved.replay');
    writeFileSync(replay, await downloaded(downloads, 'skyroam-flight.replay'));
    await page.close();

    const native = join(work, 'native.gif');
    execFileSync(V10, ['fly', join(ROOT, 'data/city.v10'), replay, '-o', native], { stdio: ['ignore', 'ignore', 'inherit'] });
    const expected = readFileSync(native);
    assert.equal(gif.subarray(0, 6).toString('latin1'), 'GIF89a');
    assert.equal(gif.readUInt16LE(6), 320);
    assert.equal(gif.readUInt16LE(8), 200);
    assert.equal(gif.length, expected.length, 'as long as v10 fly\'s');
    assert.ok(gif.equals(expected), 'the same bytes as v10 fly\'s');
  });
});
