// What the browser tests and the browser benchmark share: the site served on
// 127.0.0.1 by a small server of our own, and Debian's Chromium, headless,
// driven by puppeteer-core (which never downloads a browser of its own).
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import puppeteer from 'puppeteer-core';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.json': 'application/json', '.png': 'image/png',
};

// Serves the files of folders (the first that has a file wins) on 127.0.0.1
// at a free port. Resolves to { url, close() }.
export function serve(folders) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const name = normalize(path === '/' ? '/index.html' : path);
    for (const folder of folders) {
      const file = join(folder, name);
      if (!file.startsWith(folder)) break;
      try {
        if (!statSync(file).isFile()) continue;
        response.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
        response.end(readFileSync(file));
        return;
      } catch (e) { /* not in this folder */ }
    }
    response.writeHead(404, { 'Content-Type': 'text/plain' });
    response.end('not found');
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({ url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((r) => server.close(r)) });
    });
  });
}

// Chromium from SKYROAM_CHROMIUM, else the chromium on PATH.
export function chromiumPath() {
  if (process.env.SKYROAM_CHROMIUM) return process.env.SKYROAM_CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
  } catch (e) {
    throw new Error('chromium not found on PATH (scripts/deps test installs it; SKYROAM_CHROMIUM names another)');
  }
}

// Headless Chromium with a fresh profile, which is removed on close.
export async function launch(extraArgs = []) {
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
