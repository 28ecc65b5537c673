// The demo in headless Chromium at a million pages: the first rows, collapse
// and expand against the range mapping, go-to-page, keyboard steps, the
// scroll bar, a bounded page; a screenshot and the speed figures are left in
// WVTREEN_WEB_OUT (the build tree when run by build.sh).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serve } from '../serve.mjs';
import { launch } from './chromium.mjs';

const OUT = process.env.WVTREEN_WEB_OUT ?? join(tmpdir(), 'wvtreen-web');
const SIZE = { width: 1280, height: 800 };
let server;
let browser;
let page;

before(async () => {
  mkdirSync(OUT, { recursive: true });
  const served = await serve(0);
  server = served.server;
  browser = await launch(SIZE);
  page = browser.page;
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(`${served.url}demo/`);
  await page.waitForSelector('body[data-ready=true]', { timeout: 120_000 }).catch((error) => {
    throw new Error(`${error.message}; page errors: ${errors.join('; ')}`);
  });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// The rows on screen: headers by their text, page rows by their numbers.
const screen = () => page.$$eval('#grid > .row', (rows) => rows.map((row) => (row.classList.contains('header')
  ? row.textContent.replace(/^[▾▸]/, '').trim()
  : [...row.querySelectorAll('.tile')].map((t) => Number(t.dataset.page)))));
const focused = () => page.$eval('#grid .focused', (el) => el.dataset.page ? Number(el.dataset.page) : el.textContent.slice(1).trim());
const width = () => page.evaluate(() => wvDemo.view.pagesPerRow);
const range = (from, count) => Array.from({ length: count }, (_, i) => from + i);

test('a million pages; the first rows are the headers and the first pages', async () => {
  assert.equal(await page.evaluate(() => wvDemo.pageCount), 1_000_000);
  const w = await width();
  assert.equal(w, Math.floor((SIZE.width - 16 - 76) / 70));
  const rows = await screen();
  assert.deepEqual(rows.slice(0, 5), ['Part 1', 'Chapter 1.1', 'Section 1.1.1', range(1, w), range(1 + w, w)]);
  await page.screenshot({ path: join(OUT, 'demo.png') });
});

test('only the visible rows exist in the page', async () => {
  const counts = await page.evaluate(() => ({
    rows: document.querySelectorAll('#grid .row').length,
    tiles: document.querySelectorAll('#grid .tile').length,
    elements: document.querySelectorAll('*').length,
    shown: wvDemo.state.rowsShown,
  }));
  assert.ok(counts.rows <= counts.shown && counts.shown <= Math.ceil(SIZE.height / 40), JSON.stringify(counts));
  assert.ok(counts.tiles <= counts.shown * (await width()));
  assert.ok(counts.elements < 1000, JSON.stringify(counts));
});

test('collapse and expand change the rows; a collapsed section keeps its share of the range', async () => {
  const header = page.locator('#grid .header', { hasText: 'Section 1.1.1' });
  const share = () => page.evaluate(() => {
    const { tree, view, RANGE } = wvDemo;
    const section = tree.find(1, 0, 1);
    return [tree.posFromNode(view, section, 0, RANGE), tree.posFromNode(view, tree.nextPeer(section), 0, RANGE)];
  });
  const before = await share();
  await header.click();
  assert.deepEqual((await screen()).slice(0, 4), ['Part 1', 'Chapter 1.1', 'Section 1.1.1', 'Section 1.1.2']);
  assert.deepEqual(await share(), before);
  // Every value of the collapsed section's share names its header.
  const named = await page.evaluate(([start, end]) => {
    const { tree, view, RANGE } = wvDemo;
    const section = tree.find(1, 0, 1);
    const wrong = [];
    for (let i = 0; i <= 1000; i++) {
      const pos = start + Math.floor(((end - 1 - start) * i) / 1000);
      if (tree.nodeFromPos(view, 0, RANGE, pos) !== section) wrong.push(pos);
    }
    return { wrong, after: tree.nodeFromPos(view, 0, RANGE, end) === tree.nextPeer(section) };
  }, before);
  assert.deepEqual(named, { wrong: [], after: true });
  await header.click();
  assert.deepEqual((await screen())[3], range(1, await width()));
});

test('go to a page in collapsed sections: they open and the page is on screen, focused', async () => {
  // Page 654321: Part 7, Chapter 7.6, Section 7.6.44, its 21st page.
  await page.evaluate(() => {
    const { tree, view } = wvDemo;
    const section = tree.parent(tree.find(1, 654320, 0));
    view.setExpanded(section, false);
    view.setExpanded(tree.parent(section), false);
  });
  await page.fill('#goto-page', '654321');
  await page.click('#goto button');
  const tile = page.locator('#grid .tile[data-page="654321"]');
  assert.equal(await tile.count(), 1);
  assert.match(await tile.getAttribute('class'), /focused/);
  const headers = (await screen()).filter((r) => typeof r === 'string');
  assert.ok(headers.includes('Section 7.6.44'), headers.join(', '));
  await page.screenshot({ path: join(OUT, 'demo-goto.png') });
});

test('arrow keys step by column and by row, keeping the column', async () => {
  const w = await width();
  const start = 654321; // slot 20 in its section
  await page.fill('#goto-page', String(start));
  await page.click('#goto button');
  await page.focus('#grid');
  const column = 20 % w;
  const steps = [
    ['ArrowRight', column + 1 < w ? start + 1 : start],
    ['ArrowLeft', start],
    ['ArrowDown', start + w],
    ['ArrowUp', start],
  ];
  for (const [key, expected] of steps) {
    await page.keyboard.press(key);
    assert.equal(await focused(), expected, key);
  }
  // Down from the last row of a section reaches the next section's header.
  await page.fill('#goto-page', '654400');
  await page.click('#goto button');
  await page.focus('#grid');
  await page.keyboard.press('ArrowDown');
  assert.equal(await focused(), 'Section 7.6.45');
  await page.keyboard.press('Enter'); // collapses it
  assert.equal(await page.evaluate(() => wvDemo.view.isExpanded(wvDemo.state.focus)), false);
});

test('the scroll bar maps its thumb through range positions', async () => {
  const box = await page.locator('#scrollbar').boundingBox();
  const firstPage = async () => page.$eval('#grid .tile', (t) => Number(t.dataset.page));
  const seen = [];
  for (const fraction of [0.25, 0.5, 0.75]) {
    await page.mouse.click(box.x + box.width / 2, box.y + box.height * fraction);
    const top = await page.evaluate(() => wvDemo.state.top);
    const first = await page.$eval('#grid > .row', (row) => Number(row.dataset.node));
    assert.equal(first, top);
    seen.push(await firstPage());
  }
  assert.ok(seen[0] < seen[1] && seen[1] < seen[2], seen.join(' '));
  // Parts share the range equally, so the middle lies near the middle page.
  assert.ok(Math.abs(seen[1] - 500_000) < 60_000, String(seen[1]));
});

test('speed: building the tree and one screen of rows per frame', async () => {
  const figures = await page.evaluate(() => ({
    buildMs: wvDemo.timings.buildMs,
    rows: wvDemo.measureFrames(2000, false),
    render: wvDemo.measureFrames(300, true),
    userAgent: navigator.userAgent,
  }));
  assert.ok(figures.rows.tiles > 0);
  writeFileSync(join(OUT, 'browser-figures.json'), `${JSON.stringify(figures, null, 2)}\n`);
  console.log(`browser: build ${figures.buildMs.toFixed(0)} ms; rows of one screen ${(figures.rows.msPerFrame * 1000).toFixed(1)} us` +
    ` (${figures.rows.rowsPerFrame} rows x ${figures.rows.pagesPerRow}); with the DOM ${(figures.render.msPerFrame * 1000).toFixed(0)} us`);
});
