// The page as the whole program: every frame on the canvas, a flight shared
// as a link, a second visit with no network, GIF recording and the import
// of other models, both byte for byte as v10 makes them. In Debian's Chromium or Firefox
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
  // Ends the page's flight and shares it: the link's fragment.
  async function shareFlight(page) {
    await page.keyboard.press('Escape');
    await waitState(page, 'ended');
    await page.click('#share-flight');
    await waitFor(page, 'the link', () => location.hash.startsWith('#flight='));
    return page.evaluate(() => location.hash);
  }

  // Opens a new page on the link: it replays the native host's frames. The
  // page, for more checks.
  async function replaysNative(fragment, native) {
    const shared = await open('?hashes=1&hz=0' + fragment);
    await waitState(shared, 'ended', 30000);
    const hashes = await shared.evaluate(() => window.skyroam.hashes);
    assert.equal(hashes.length, native.length, 'as many frames as the native host');
    const first = hashes.findIndex((h, i) => h !== native[i].hash);
    assert.equal(first, -1, `frame ${first} differs from the native host's`);
    return shared;
  }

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
    const fragment = await shareFlight(page);
    assert.match(await page.$eval('#message', (m) => m.textContent), /link to this flight is in the address bar/);
    await page.close();

    // Deflate in base64url: the record itself, naming the model.
    const record = inflateSync(Buffer.from(fragment.slice('#flight='.length), 'base64url')).toString('latin1');
    assert.match(record, /^# typed at the prompt: city\.v10$/m);
    const native = nativeFrames(record);
    assert.ok(new Set(native.map((f) => f.hash)).size > 20, 'the flight turns and moves');

    const shared = await replaysNative(fragment, native);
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
    const fragment = await shareFlight(page);
    await page.click('#keep-files');  // the kept files go
    await waitFor(page, 'the kept files gone', () => localStorage.getItem('skyroam-keep-files') === '0');
    await page.close();

    // The record names the model in UTF-8, as typed.
    const record = inflateSync(Buffer.from(fragment.slice('#flight='.length), 'base64url')).toString('utf8');
    assert.ok(record.split('\n').includes('# typed at the prompt: ' + name), record.slice(0, 400));
    const native = nativeFrames(record, name, folder);

    // A new page with nothing of the model but the site's file of that name.
    const shared = await replaysNative(fragment, native);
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

describe('the first load', () => {
  test('a first visit that flies loads at most 400 KB, and neither the recorder nor the import', async () => {
    const own = await serve([SITE]);  // an origin of its own: nothing kept from other tests
    try {
      const page = await open('?file=city.v10', null, own);
      await waitState(page, 'help');
      await page.keyboard.press(' ');
      await waitState(page, 'flight');
      await waitFor(page, 'the service worker in charge', () => navigator.serviceWorker.controller !== null, 20000);
      await page.close();
      const files = [...own.served.keys()];
      const total = [...own.served.values()].reduce((a, b) => a + b, 0);
      assert.ok(total <= 400000, `the first visit loaded ${total} bytes: ${files.join(' ')}`);
      assert.ok(own.served.has('/skyroam.wasm') && own.served.has('/city.v10'), `the program and the city: ${files.join(' ')}`);
      const later = files.filter((f) => /recorder|import/.test(f));
      assert.deepEqual(later, [], 'what is loaded on first use is not loaded before');
    } finally {
      await own.close();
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

// A torus, rings x segments quads as triangles (over the import's limits,
// so that it is simplified), in a model format: [name, bytes] of the model
// and of the files it names.
function torus(rings, segments) {
  const points = [], triangles = [];
  for (let i = 0; i < rings; i++) {
    for (let j = 0; j < segments; j++) {
      const u = (2 * Math.PI * i) / rings, v = (2 * Math.PI * j) / segments;
      const r = 3 + Math.cos(v) * (1 + 0.2 * Math.sin(3 * u));
      points.push([r * Math.cos(u), Math.sin(v) * 1.3, r * Math.sin(u)]);
      const a = i * segments + j, b = ((i + 1) % rings) * segments + j;
      const c = ((i + 1) % rings) * segments + ((j + 1) % segments), d = i * segments + ((j + 1) % segments);
      triangles.push([a, b, c], [a, c, d]);
    }
  }
  return { points, triangles };
}

function float32(values) {
  const b = Buffer.alloc(values.length * 4);
  values.forEach((v, i) => b.writeFloatLE(v, i * 4));
  return b;
}

// The CRC-32 of a PNG chunk (zlib's crc32 is not in Debian 12's Node.js 18).
function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; k++) crc = crc & 1 ? (crc >>> 1) ^ 0xedb88320 : crc >>> 1;
  }
  return (crc ^ 0xffffffff) >>> 0;
}

// A PNG of width x height pixels of 8-bit RGB, each from colour(x, y).
function png(width, height, colour) {
  const chunk = (type, data) => {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, 'latin1');
    data.copy(out, 8);
    out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.alloc(height * (1 + 3 * width));
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) rows.set(colour(x, y), y * (1 + 3 * width) + 1 + 3 * x);
  return Buffer.concat([Buffer.from('\x89PNG\r\n\x1a\n', 'latin1'), chunk('IHDR', header), chunk('IDAT', deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

function gltfOf({ points, triangles }, uri, image = null) {
  const positions = float32(points.flat());
  const indices = Buffer.alloc(triangles.length * 12);
  triangles.flat().forEach((v, i) => indices.writeUInt32LE(v, i * 4));
  const lo = [0, 1, 2].map((a) => Math.min(...points.map((p) => Math.fround(p[a]))));
  const hi = [0, 1, 2].map((a) => Math.max(...points.map((p) => Math.fround(p[a]))));
  const json = {
    asset: { version: '2.0' }, scene: 0, scenes: [{ nodes: [0] }], nodes: [{ mesh: 0 }],
    meshes: [{ primitives: [{ attributes: { POSITION: 0 }, indices: 1, material: 0 }] }],
    materials: [{ pbrMetallicRoughness: { baseColorFactor: [0.1, 0.3, 0.8, 1], ...(image ? { baseColorTexture: { index: 0 } } : {}) } }],
    ...(image ? { textures: [{ source: 0 }], images: [{ uri: image }] } : {}),
    buffers: [{ byteLength: positions.length + indices.length, ...(uri ? { uri } : {}) }],
    bufferViews: [{ buffer: 0, byteOffset: 0, byteLength: positions.length, target: 34962 },
      { buffer: 0, byteOffset: positions.length, byteLength: indices.length, target: 34963 }],
    accessors: [{ bufferView: 0, componentType: 5126, count: points.length, type: 'VEC3', min: lo, max: hi },
      { bufferView: 1, componentType: 5125, count: triangles.length * 3, type: 'SCALAR' }],
  };
  return { json, bin: Buffer.concat([positions, indices]) };
}

// [what, v10 import's options, the files].
const IMPORT_CASES = [
  ['OBJ with its MTL', '', (m) => [
    ['ring.obj', 'mtllib ring.mtl\nusemtl clay\n' + m.points.map((p) => `v ${p.join(' ')}\n`).join('') +
      m.triangles.map((t) => `f ${t.map((v) => v + 1).join(' ')}\n`).join('')],
    ['ring.mtl', 'newmtl clay\nKd 0.8 0.35 0.1\n']]],
  ['glTF with its .bin and image', '', (m) => {
    const { json, bin } = gltfOf(m, 'ring.bin', 'ring.png');
    const image = png(16, 8, (x, y) => [40 + 13 * x, 200 - 20 * y, (x * y) % 256]);
    return [['ring.gltf', JSON.stringify(json)], ['ring.bin', bin], ['ring.png', image]];
  }],
  ['GLB', '--turn -20 --max-polygons 400', (m) => {
    const { json, bin } = gltfOf(m, null);
    let text = Buffer.from(JSON.stringify(json));
    text = Buffer.concat([text, Buffer.alloc((4 - (text.length % 4)) % 4, 0x20)]);
    const chunk = (type, data) => { const h = Buffer.alloc(8); h.writeUInt32LE(data.length, 0); h.write(type, 4, 'latin1'); return Buffer.concat([h, data]); };
    const body = Buffer.concat([chunk('JSON', text), chunk('BIN\0', bin)]);
    const header = Buffer.alloc(12);
    header.write('glTF', 0, 'latin1');
    header.writeUInt32LE(2, 4);
    header.writeUInt32LE(12 + body.length, 8);
    return [['ring.glb', Buffer.concat([header, body])]];
  }],
  ['STL (binary)', '--up y  --fit 600 --flip-winding', (m) => {
    const head = Buffer.alloc(84);
    head.writeUInt32LE(m.triangles.length, 80);
    const records = m.triangles.map((t) => Buffer.concat([float32([0, 0, 0, ...t.flatMap((v) => m.points[v])]), Buffer.alloc(2)]));
    return [['ring.stl', Buffer.concat([head, ...records])]];
  }],
  ['PLY with vertex colours', '--one-sided --max-vertices 300 --keep-origin', (m) => [
    ['ring.ply', `ply\nformat ascii 1.0\nelement vertex ${m.points.length}\nproperty float x\nproperty float y\nproperty float z\n` +
      'property uchar red\nproperty uchar green\nproperty uchar blue\n' +
      `element face ${m.triangles.length}\nproperty list uchar int vertex_indices\nend_header\n` +
      m.points.map((p, i) => `${p.join(' ')} ${i % 2 ? '200 40 40' : '40 200 40'}\n`).join('') +
      m.triangles.map((t) => `3 ${t.join(' ')}\n`).join('')]]],
];

describe('import in the page', () => {
  test('each format picked with its files is imported with a progress bar, flies, and saves v10 import\'s bytes', async () => {
    const mesh = torus(40, 24);  // 960 points, 1920 triangles
    for (const [what, options, make] of IMPORT_CASES) {
      const folder = mkdtempSync(join(work, 'import-'));
      const files = make(mesh).map(([name, bytes]) => { writeFileSync(join(folder, name), bytes); return join(folder, name); });
      const model = files[0];
      const native = join(folder, 'native.v10');
      execFileSync(V10, ['import', model, ...options.split(' ').filter((w) => w), '-o', native], { stdio: ['ignore', 'ignore', 'pipe'] });
      const expected = readFileSync(native);

      const downloads = await downloadsFolder(browser, work);
      const page = await open();
      await waitState(page, 'prompt');
      // Typed into their field, not at the prompt; Enter leaves it.
      if (options) await page.type('#import-options', options + '\n');
      await (await page.$('#file-picker')).uploadFile(...files);
      await waitFor(page, `${what}: the imported model listed`, () => window.skyroam.state === 'prompt' &&
        window.skyroam.text.includes('ring.v10'), 60000);
      const phases = await page.evaluate(() => window.skyroam.importPhases);
      assert.ok(phases.includes('simplifying'), `${what}: the progress bar showed the phases: ${phases}`);
      assert.equal(await page.$eval('#import', (e) => e.hidden), true, `${what}: the progress bar is gone when done`);
      assert.match(await page.$eval('#message', (m) => m.textContent), /Added ring\.v10 \(\d+ vertices, \d+ polygons/, what);

      await page.keyboard.type('ring.v10\n');
      await waitState(page, 'help');
      await page.keyboard.press(' ');
      await waitState(page, 'flight');
      await page.keyboard.press('ArrowLeft');
      await page.waitForFunction(() => window.skyroam.presented > 20, { polling: 20 });
      assert.doesNotMatch(await page.evaluate(() => window.skyroam.transcript), /Bad V10 file|Cannot open/i, what);

      await page.click('#save-model');
      const saved = await downloaded(downloads, 'ring.v10');
      assert.equal(saved.length, expected.length, `${what}: as long as v10 import's`);
      assert.ok(saved.equals(expected), `${what}: the same bytes as v10 import's`);
      assert.deepEqual(page.errors, [], what);
      await page.close();
    }
  });

  test('models dropped on the page are imported as picked ones are', async () => {
    const [what, , make] = IMPORT_CASES[0];
    const folder = mkdtempSync(join(work, 'dropped-'));
    const files = make(torus(40, 24));
    for (const [name, bytes] of files) writeFileSync(join(folder, name), bytes);
    const native = join(folder, 'native.v10');
    execFileSync(V10, ['import', join(folder, files[0][0]), '-o', native], { stdio: ['ignore', 'ignore', 'pipe'] });
    const downloads = await downloadsFolder(browser, work);
    const page = await open();
    await waitState(page, 'prompt');
    // The files as a drop from a file manager brings them: a drop event on
    // the page whose data holds them.
    await page.evaluate((dropped) => {
      const data = new DataTransfer();
      for (const [name, base64] of dropped)
        data.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    }, files.map(([name, bytes]) => [name, Buffer.from(bytes).toString('base64')]));
    await waitFor(page, `${what} dropped: the imported model listed`, () => window.skyroam.state === 'prompt' &&
      window.skyroam.text.includes('ring.v10'), 60000);
    assert.match(await page.$eval('#message', (m) => m.textContent), /Added ring\.v10 \(\d+ vertices/);
    await page.click('#save-model');
    assert.ok((await downloaded(downloads, 'ring.v10')).equals(readFileSync(native)), 'the same bytes as v10 import\'s');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('the flight goes on while a large model is imported', async () => {
    const { points, triangles } = torus(400, 250);  // 200000 triangles, 10 MB of OBJ
    const model = join(work, 'large.obj');
    writeFileSync(model, points.map((p) => `v ${p.join(' ')}\n`).join('') +
      triangles.map((t) => `f ${t[0] + 1} ${t[1] + 1} ${t[2] + 1}\n`).join(''));
    const page = await open('?file=city.v10');
    await waitState(page, 'help');
    await page.keyboard.press(' ');
    await waitState(page, 'flight');
    await (await page.$('#file-picker')).uploadFile(model);
    await waitFor(page, 'the progress bar', () => !document.getElementById('import').hidden, 30000);
    const before = await page.evaluate(() => window.skyroam.presented);
    await waitFor(page, 'the import done', () => /Added large\.v10/.test(document.getElementById('message').textContent), 60000);
    const during = (await page.evaluate(() => window.skyroam.presented)) - before;
    assert.ok(during >= 5, `${during} frames presented while the model was imported`);
    assert.equal(await page.evaluate(() => window.skyroam.state), 'flight');
    await page.close();
  });

  test('a model the import refuses gets v10 import\'s message, and nothing is listed', async () => {
    const folder = mkdtempSync(join(work, 'refused-'));
    const page = await open();
    await waitState(page, 'prompt');
    for (const [name, bytes] of [
      ['short.stl', Buffer.concat([Buffer.alloc(80), Buffer.from([5, 0, 0, 0]), Buffer.alloc(50)])],
      ['glTF-missing-bin.gltf', JSON.stringify(gltfOf(torus(6, 4), 'absent.bin').json)],
      ['words.obj', 'v 1 2 three\nf 1 1 1\n'],
    ]) {
      writeFileSync(join(folder, name), bytes);
      let said = '';
      try {
        execFileSync(V10, ['import', name, '-o', 'out.v10'], { cwd: folder, stdio: ['ignore', 'ignore', 'pipe'] });
      } catch (e) {
        said = e.stderr.toString().trim().replace(/^v10 import: /, '');
      }
      assert.match(said, /nothing written$/, `${name}: v10 import refuses it`);
      await (await page.$('#file-picker')).uploadFile(join(folder, name));
      await waitFor(page, `${name} refused`, (text) => document.getElementById('message').textContent === text, 30000,
        'Not imported: ' + said);
      assert.match(await page.evaluate(() => window.skyroam.text), /1 file\(s\)/, `${name}: nothing listed`);
    }
    // Options v10 import would refuse.
    await page.type('#import-options', '--up x\n');
    await (await page.$('#file-picker')).uploadFile(join(folder, 'words.obj'));
    await waitFor(page, 'the options refused', () => document.getElementById('message').textContent ===
      'Not imported: import options: --up takes y or z', 30000);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('the import, once used, is kept for a visit with no network', async () => {
    const copy = join(work, 'import-site');
    cpSync(SITE, copy, { recursive: true });
    const own = await serve([copy]);
    const [[name, bytes]] = IMPORT_CASES.find(([what]) => what.startsWith('STL'))[2](torus(12, 8));
    const model = join(work, name);
    writeFileSync(model, bytes);
    const importIn = async (page) => {
      await waitState(page, 'prompt');
      await (await page.$('#file-picker')).uploadFile(model);
      await waitFor(page, 'the imported model listed', () => window.skyroam.state === 'prompt' &&
        window.skyroam.text.includes('ring.v10'), 30000);
    };
    try {
      const first = await open('', null, own);
      await waitFor(first, 'the service worker in charge', () => navigator.serviceWorker.controller !== null, 20000);
      await importIn(first);
      await first.close();

      own.down(true);
      const page = await browser.newPage();
      page.errors = [];
      page.on('pageerror', (e) => page.errors.push(e.message));
      await page.setOfflineMode(true).catch(() => {});
      await page.goto(own.url);
      await importIn(page);
      assert.deepEqual(page.errors, []);
      await page.close();
    } finally {
      own.down(false);
      await own.close();
    }
  });
});
