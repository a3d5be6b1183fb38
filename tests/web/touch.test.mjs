// SKYROAM's page on touch screens, as a phone (portrait and landscape) and a
// tablet show it in headless Chromium with touch emulation: the tap that
// brings up the keyboard, text from an on-screen keyboard (composed words,
// inserted text), the bar's tap targets and its steadiness, fullscreen.
//   node --test tests/web/touch.test.mjs
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, serve } from './browser.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SITE = process.env.SKYROAM_SITE || join(ROOT, 'build-web/site');
// A tap target is at least this many CSS pixels each way, with room between.
const TAP_TARGET = 44;
const TAP_GAP = 8;

const DEVICES = [
  { name: 'phone, portrait', viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true }, typing: 'composition' },
  { name: 'phone, landscape', viewport: { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true }, typing: 'insert' },
  { name: 'tablet', viewport: { width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true }, typing: 'characters' },
];

let site, browser;

before(async () => {
  assert.ok(existsSync(join(SITE, 'index.html')), `${SITE} is missing: build the site with scripts/web`);
  site = await serve([SITE]);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (site) await site.close();
});

async function waitFor(page, what, condition, timeout = 15000) {
  try {
    await page.waitForFunction(condition, { timeout, polling: 20 });
  } catch (e) {
    const v = await page.evaluate(() => window.skyroam && { state: window.skyroam.state, text: window.skyroam.text });
    throw new Error(`timed out waiting for ${what}: ${JSON.stringify(v)}`);
  }
}

const waitState = (page, state) => waitFor(page, `state ${state}`, `window.skyroam && window.skyroam.state === '${state}'`);

// The bar's controls as a finger meets them: each button, field and label,
// with its box in CSS pixels.
function barControls(page) {
  return page.evaluate(() => {
    const boxes = [];
    for (const e of document.querySelectorAll('#bar button, #bar input[type=number], #bar label')) {
      const r = e.getBoundingClientRect();
      if (r.width === 0 && r.height === 0) continue;  // not shown now
      boxes.push({ name: e.id || e.textContent.trim() || e.tagName, x: r.x, y: r.y, width: r.width, height: r.height });
    }
    const bar = document.getElementById('bar').getBoundingClientRect();
    return { bar: { y: bar.y, height: bar.height }, boxes };
  });
}

function gapBetween(a, b) {
  const across = Math.max(b.x - (a.x + a.width), a.x - (b.x + b.width));
  const down = Math.max(b.y - (a.y + a.height), a.y - (b.y + b.height));
  return Math.max(across, down);
}

function checkTapTargets(controls) {
  for (const c of controls.boxes) {
    assert.ok(c.width >= TAP_TARGET && c.height >= TAP_TARGET, `${c.name} is ${c.width}x${c.height}`);
  }
  const labelled = (c) => c.name.startsWith('Mouse') || c.name === 'Keep files';
  for (const a of controls.boxes)
    for (const b of controls.boxes) {
      if (a === b || (labelled(a) && b.name === 'mouse') || (labelled(b) && a.name === 'mouse')) continue;
      const gap = gapBetween(a, b);
      assert.ok(gap >= TAP_GAP - 0.5, `${a.name} and ${b.name} are ${gap} px apart`);
    }
}

// The places of the controls that are there all the time.
function places(controls) {
  const steady = controls.boxes.filter((c) => c.name !== 'restart');
  return JSON.stringify({ bar: controls.bar, steady: steady.map((c) => [c.name, c.x, c.y, c.width, c.height]) });
}

// Taps the middle of the element the selector names, or the bar's button of that text.
async function tap(page, selector) {
  const box = await page.evaluate((selector) => {
    const e = document.querySelector(selector) ||
      Array.from(document.querySelectorAll('#bar button')).find((b) => b.textContent.trim() === selector);
    const r = e.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  }, selector);
  await page.touchscreen.tap(box.x, box.y);
}

// The on-screen keyboard's ways of giving text, through the browser's own
// input machinery (no keydown with a character).
async function typeByKeyboard(page, how) {
  const client = await page.createCDPSession();
  const insert = (text) => client.send('Input.insertText', { text });
  if (how === 'composition') {
    // A keyboard that composes a word, then commits it, then the rest.
    for (const part of ['c', 'ci', 'cit', 'city'])
      await client.send('Input.imeSetComposition', { text: part, selectionStart: part.length, selectionEnd: part.length });
    await insert('city');
    for (const part of ['.', '.v', '.v1', '.v10'])
      await client.send('Input.imeSetComposition', { text: part, selectionStart: part.length, selectionEnd: part.length });
    await insert('.v10');
  } else if (how === 'insert') {
    await insert('city.v10');  // a paste, or voice
  } else {
    for (const ch of 'city.v10') await insert(ch);
  }
  await client.detach();
}

const promptLine = (page) => page.evaluate(() => (window.skyroam.text.match(/Enter filename[^\n]*/) || [''])[0]);

describe('the page on touch screens', () => {
  for (const device of DEVICES) {
    test(device.name, async () => {
      const page = await browser.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      // A finger, not a mouse: kept while this session is open.
      const emulation = await page.createCDPSession();
      await emulation.send('Emulation.setEmulatedMedia', {
        features: [{ name: 'pointer', value: 'coarse' }, { name: 'hover', value: 'none' }, { name: 'any-hover', value: 'none' }],
      });
      await page.setViewport(device.viewport);
      await page.goto(site.url);
      await waitState(page, 'prompt');

      const atPrompt = await barControls(page);
      checkTapTargets(atPrompt);

      // A tap on the text screen leaves the text field focused (the
      // keyboard comes up), and the keyboard's text reaches the prompt once.
      await tap(page, '#stage');
      await waitFor(page, 'the text field focused', `document.activeElement && document.activeElement.id === 'touch-keys'`, 3000);
      await typeByKeyboard(page, device.typing);
      await waitFor(page, 'the name at the prompt', `/: city\\.v10\\s*$/.test((window.skyroam.text.match(/Enter filename[^\\n]*/) || [''])[0])`, 5000)
        .catch(async (e) => { throw new Error(`${e.message}\nprompt: '${await promptLine(page)}'`); });
      assert.equal(await page.$eval('#touch-keys', (e) => e.value), '', 'the field is emptied after each text');

      await tap(page, 'Enter');
      await waitState(page, 'help');
      await tap(page, 'Enter');
      await waitState(page, 'flight');
      await waitFor(page, 'the rates', `window.skyroam.readout !== ''`);
      const flying = await barControls(page);
      assert.equal(places(flying), places(atPrompt), 'the bar keeps its height and its controls their places');

      // Fullscreen is the whole page: the bar comes along.
      await tap(page, '#fullscreen');
      await waitFor(page, 'fullscreen', `document.fullscreenElement === document.documentElement`, 5000);
      const bar = await page.$eval('#bar', (e) => e.getBoundingClientRect().height);
      assert.ok(bar >= TAP_TARGET, 'the bar is shown in fullscreen');
      await page.evaluate(() => document.exitFullscreen());
      await waitFor(page, 'fullscreen left', `!document.fullscreenElement`, 5000);

      // Esc, which ends SKYROAM, asks once.
      await tap(page, 'Esc');
      await waitFor(page, 'the question', `document.getElementById('message').textContent === 'Esc again ends SKYROAM.'`, 3000);
      assert.equal(await page.evaluate(() => window.skyroam.state), 'flight');
      await tap(page, 'Esc');
      await waitState(page, 'ended');
      const ended = await barControls(page);
      checkTapTargets(ended);
      assert.equal(places(ended), places(atPrompt), 'Start again takes the rates\' place; nothing moves');
      const restart = ended.boxes.find((c) => c.name === 'restart');
      assert.ok(restart, 'Start again is shown');
      assert.deepEqual(errors, []);
      await emulation.detach();
      await page.close();
    });
  }
});
