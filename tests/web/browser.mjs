// What the browser tests and the browser benchmark share: the site served on
// 127.0.0.1 by a small server of our own, and Debian's Chromium or Firefox
// ESR, headless, driven by puppeteer-core (which never downloads a browser of
// its own): Chromium over the DevTools protocol, Firefox over WebDriver BiDi.
// SKYROAM_BROWSER picks the browser: chromium (the default) or firefox.
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import puppeteer from 'puppeteer-core';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.json': 'application/json', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};

// Serves the files of folders (the first that has a file wins) on 127.0.0.1
// at a free port. Resolves to { url, close(), down(on), served }: while down,
// every request fails as with no network; served maps each file's path that
// was asked for to its size in bytes.
export function serve(folders) {
  let isDown = false;
  const served = new Map();
  const server = createServer((request, response) => {
    if (isDown) {
      request.socket.destroy();
      return;
    }
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const name = normalize(path === '/' ? '/index.html' : path);
    for (const folder of folders) {
      const file = join(folder, name);
      if (!file.startsWith(folder)) break;
      try {
        if (!statSync(file).isFile()) continue;
        response.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
        const bytes = readFileSync(file);
        served.set(name, bytes.length);
        response.end(bytes);
        return;
      } catch (e) { /* not in this folder */ }
    }
    response.writeHead(404, { 'Content-Type': 'text/plain' });
    response.end('not found');
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((r) => server.close(r)),
        down: (on) => { isDown = on; if (on) server.closeAllConnections(); },
        served,
      });
    });
  });
}

export const BROWSER = process.env.SKYROAM_BROWSER || 'chromium';
if (!['chromium', 'firefox'].includes(BROWSER))
  throw new Error(`SKYROAM_BROWSER='${BROWSER}' is neither chromium nor firefox`);
export const FIREFOX = BROWSER === 'firefox';

function onPath(names, setting) {
  try {
    return execFileSync('sh', ['-c', names.map((n) => `command -v ${n}`).join(' || ')], { encoding: 'utf8' }).trim();
  } catch (e) {
    throw new Error(`${names[0]} not found on PATH (scripts/deps test installs it; ${setting} names another)`);
  }
}

// Chromium from SKYROAM_CHROMIUM, else the chromium on PATH.
export function chromiumPath() {
  return process.env.SKYROAM_CHROMIUM || onPath(['chromium', 'chromium-browser'], 'SKYROAM_CHROMIUM');
}

// Firefox from SKYROAM_FIREFOX, else firefox-esr or firefox on PATH.
export function firefoxPath() {
  return process.env.SKYROAM_FIREFOX || onPath(['firefox-esr', 'firefox'], 'SKYROAM_FIREFOX');
}

// The headless browser SKYROAM_BROWSER names, with a fresh profile, which is
// removed on close. Chromium takes extraArgs on its command line.
export async function launch(extraArgs = []) {
  return FIREFOX ? launchFirefox() : launchChromium(extraArgs);
}

// Firefox saves downloads into one folder, set when it starts; its download
// panel would take the focus (and a fullscreen request after it is denied).
async function launchFirefox() {
  const downloads = mkdtempSync(join(tmpdir(), 'skyroam-firefox-downloads-'));
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: firefoxPath(), headless: true,
    extraPrefsFirefox: {
      'browser.download.dir': downloads,
      'browser.download.folderList': 2,
      'browser.download.useDownloadDir': true,
      'browser.download.alwaysOpenPanel': false,
      'browser.download.start_downloads_in_tmp_dir': false,
    },
  });
  browser.downloads = downloads;
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(downloads, { recursive: true, force: true });
  };
  return browser;
}

// The folder the browser saves the next downloads into, empty: for
// Chromium a new one in the folder `within`.
export async function downloadsFolder(browser, within = tmpdir()) {
  if (FIREFOX) {
    for (const f of readdirSync(browser.downloads)) rmSync(join(browser.downloads, f), { recursive: true, force: true });
    return browser.downloads;
  }
  const folder = mkdtempSync(join(within, 'downloads-'));
  const session = await browser.target().createCDPSession();
  // The setting holds while the session is open: it is left open.
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  return folder;
}

async function launchChromium(extraArgs) {
  const profile = mkdtempSync(join(tmpdir(), 'skyroam-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage', `--user-data-dir=${profile}`,
    ...extraArgs,
  ];
  // Chromium will not start as root with its sandbox.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}
