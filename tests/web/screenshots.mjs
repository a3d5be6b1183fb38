// Pictures of the page at each stage, for the README: the prompt, the help
// screen, the flight and the end, in Debian's Chromium as the tests see it.
//   node tests/web/screenshots.mjs OUT_FOLDER   (after scripts/web)
import { mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, serve } from './browser.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const out = process.argv[2];
if (!out) {
  console.error('Usage: node tests/web/screenshots.mjs OUT_FOLDER');
  process.exit(2);
}
mkdirSync(out, { recursive: true });
const site = await serve([join(ROOT, 'build-web/site')]);
const browser = await launch();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const state = (page, s) => page.waitForFunction((s) => window.skyroam && window.skyroam.state === s, { timeout: 20000 }, s);
const shot = async (page, name) => {
  await sleep(300);
  await page.screenshot({ path: join(out, name) });
  console.log(join(out, name));
};
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 960, height: 780 });
  await page.goto(site.url);
  await state(page, 'prompt');
  await page.keyboard.type('city.v10');
  await shot(page, 'web-prompt.png');
  await page.keyboard.press('Enter');
  await state(page, 'help');
  await shot(page, 'web-help.png');
  await page.keyboard.press('Space');
  await state(page, 'flight');
  // With the arrows: a little to the right and up the avenue, then the turn stops.
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowUp');
  await sleep(400);
  await page.keyboard.press('ArrowLeft');
  await sleep(1200);
  await shot(page, 'web-flight.png');
  await page.keyboard.press('Escape');
  await state(page, 'ended');
  await shot(page, 'web-ended.png');
} finally {
  await browser.close();
  await site.close();
}
