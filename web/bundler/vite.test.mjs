// The packed package as a Vite user meets it: a small app (bundler/app)
// installs the tarball by name, is built with `vite build` and served as
// static files, and runs under Vite's dev server; in headless Chromium each
// must build a tree, save and restore it, and show what node computes.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build, createServer } from 'vite';
import { loadWvtreen } from '../dist/node.js';
import { serve } from '../serve.mjs';
import { installInto, pack } from '../test/pack.mjs';
import { launch } from '../browser/chromium.mjs';
import { saveAndRestore } from './app/walk.js';

const appSource = fileURLToPath(new URL('./app', import.meta.url));
let scratch;
let app;
let browser;

before(async () => {
  scratch = mkdtempSync(join(tmpdir(), 'wvtreen-vite-'));
  const { tarball } = pack(scratch);
  app = join(scratch, 'app');
  cpSync(appSource, app, { recursive: true });
  installInto(app, tarball);
  browser = await launch({ width: 800, height: 600 });
});

after(async () => {
  await browser?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

// The app's pages: the package's own default URL, and the URL imported.
const PAGES = ['', 'url.html'];

// What the app shows at url, once it has finished.
async function shown(url) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
  try {
    await page.goto(url);
    await page.waitForSelector('body[data-state]', { timeout: 60_000 });
    const text = await page.textContent('#result');
    assert.equal(await page.getAttribute('body', 'data-state'), 'done', `${text}; ${errors.join('; ')}`);
    return JSON.parse(text);
  } finally {
    await page.close();
  }
}

const expected = async () => saveAndRestore(await loadWvtreen());

test('vite build: the .wasm is emitted as an asset, no node built-in is bundled, and the app runs', async () => {
  const input = Object.fromEntries(PAGES.map((page) => [page || 'index', join(app, page || 'index.html')]));
  await build({ root: app, logLevel: 'warn', build: { rollupOptions: { input } } });
  const assets = readdirSync(join(app, 'dist/assets'));
  const wasm = assets.filter((name) => name.endsWith('.wasm'));
  // The default URL, the loader's own and the ?url import all name one asset.
  assert.equal(wasm.length, 1, assets.join(' '));
  const scripts = assets.filter((name) => name.endsWith('.js'))
    .map((name) => readFileSync(join(app, 'dist/assets', name), 'utf8'));
  assert.ok(scripts.some((code) => code.includes(wasm[0])), 'a script refers to the emitted .wasm');
  assert.ok(!scripts.some((code) => /node:fs|fs\/promises|__vite-browser-external/.test(code)), 'node built-ins bundled');
  const { server, url } = await serve(0, join(app, 'dist'));
  try {
    for (const page of PAGES) assert.deepEqual(await shown(url + page), await expected(), page);
  } finally {
    server.close();
  }
});

test('vite dev server: the app runs with the README\'s one line of configuration', async () => {
  const server = await createServer({
    root: app, logLevel: 'warn', server: { host: '127.0.0.1', port: 0, strictPort: true },
  });
  await server.listen();
  try {
    const url = server.resolvedUrls.local[0];
    assert.match(url, /^http:\/\/127\.0\.0\.1:\d+\/$/);
    for (const page of PAGES) assert.deepEqual(await shown(url + page), await expected(), page);
  } finally {
    await server.close();
  }
});
