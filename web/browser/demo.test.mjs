// The demo in headless Chromium at a million pages: the first rows, collapse
// and expand against the range mapping, go-to-page, keyboard steps, the
// scroll bar and the wheel, a bounded page, errors shown to the user, the
// narrow layout, and what Chromium's accessibility tree tells a screen
// reader; screenshots and the speed figures are left in WVTREEN_WEB_OUT
// (the build tree when run by build.sh).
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
let url;
const pageErrors = [];

before(async () => {
  mkdirSync(OUT, { recursive: true });
  const served = await serve(0);
  server = served.server;
  browser = await launch(SIZE);
  page = browser.page;
  url = served.url;
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.goto(`${url}demo/`);
  await page.waitForSelector('body[data-ready=true]', { timeout: 120_000 }).catch((error) => {
    throw new Error(`${error.message}; page errors: ${pageErrors.join('; ')}`);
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
// The grid's one element in the tab order (roving focus) gets the keys.
const focusGrid = () => page.focus('#grid [tabindex="0"]');
const goTo = async (k) => {
  await page.fill('#goto-page', String(k));
  await page.click('#goto button');
};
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
  await goTo(654321);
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
  await goTo(start);
  await focusGrid();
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
  await goTo(654400);
  await focusGrid();
  await page.keyboard.press('ArrowDown');
  assert.equal(await focused(), 'Section 7.6.45');
  await page.keyboard.press('Enter'); // collapses it
  assert.equal(await page.evaluate(() => wvDemo.view.expanded(wvDemo.state.focus)), false);
  // Right opens it again and Left closes it, as in a tree; Left on a closed
  // header goes to its parent.
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.evaluate(() => wvDemo.view.expanded(wvDemo.state.focus)), true);
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await focused(), 'Chapter 7.6');
  // Leave Section 7.6.45 open for the tests after.
  await page.evaluate(() => wvDemo.view.expand(wvDemo.tree.parent(wvDemo.tree.find(1, 654400, 0))));
});

test('go to page reports the page asked for; a page past the end is an error shown, not thrown', async () => {
  await goTo(777777);
  assert.equal(await page.textContent('#status'), 'page 777,777 of 1,000,000');
  assert.equal(await focused(), 777777);
  assert.equal(await page.isVisible('#error'), false);
  for (const bad of ['99999999999999999999', '0', '1000001', 'abc']) {
    const errors = pageErrors.length;
    await goTo(bad);
    assert.equal(pageErrors.length, errors, `${bad}: ${pageErrors.slice(errors).join('; ')}`);
    assert.match(await page.textContent('#error'), /There is no page .* pages run from 1 to 1,000,000/, bad);
    assert.equal(await page.isVisible('#error'), true);
    assert.equal(await page.textContent('#status'), 'page 777,777 of 1,000,000', 'the place is kept');
  }
  await goTo(1);
  assert.equal(await page.isVisible('#error'), false, 'a good page clears the error');
});

test('Home, End and Space: the first row, the last, a screen on', async () => {
  await goTo(500000);
  await focusGrid();
  await page.keyboard.press('End');
  assert.equal(await focused(), 1_000_000 - ((100 - 1) % (await width())) % 100);
  assert.equal((await screen()).at(-1).at(-1), 1_000_000, 'the last row ends the screen');
  await page.keyboard.press('Home');
  assert.equal(await focused(), 'Part 1');
  assert.deepEqual((await screen()).slice(0, 2), ['Part 1', 'Chapter 1.1']);
  const top = () => page.evaluate(() => wvDemo.state.top);
  const rowsShown = await page.evaluate(() => wvDemo.state.rowsShown);
  const first = await top();
  await page.keyboard.press('Space');
  const stepped = await page.evaluate(([from, count]) => {
    let row = from;
    for (let i = 0; i < count; i++) row = wvDemo.tree.nextRow(wvDemo.view, row);
    return row;
  }, [first, rowsShown - 1]);
  assert.equal(await top(), stepped);
  await page.keyboard.press('Shift+Space');
  assert.equal(await top(), first);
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
  // The wheel scrolls over the bar as over the grid: three rows a notch.
  const before = await page.evaluate(() => wvDemo.state.top);
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.wheel(0, 120);
  await page.waitForFunction((from) => wvDemo.state.top !== from, before);
  assert.equal(await page.evaluate((from) => {
    let row = from;
    for (let i = 0; i < 3; i++) row = wvDemo.tree.nextRow(wvDemo.view, row);
    return row === wvDemo.state.top;
  }, before), true);
});

test('a shape the page cannot show is an error on the page, not "loading…"', async () => {
  const other = await browser.context.newPage();
  try {
    const cases = [
      ['abc', /whole numbers/],
      ['0', /count of 0/],
      ['70000,1', /cannot be built: Bad parameter/],
      ['100000,100000', /makes 10,000,100,001 nodes; this page holds at most/], // past the memory's reach
    ];
    for (const [shape, message] of cases) {
      const errors = [];
      other.on('pageerror', (error) => errors.push(error.message));
      await other.goto(`${url}demo/?shape=${shape}`);
      await other.waitForSelector('body[data-ready=error]', { timeout: 30_000 });
      assert.match(await other.textContent('#error'), message, shape);
      assert.equal(await other.isVisible('#error'), true, shape);
      assert.notEqual(await other.textContent('#status'), 'loading…', shape);
      assert.deepEqual(errors, [], shape);
    }
  } finally {
    await other.close();
  }
});

test('at 390 px wide: the header on one line, small indents, several pages to a row', async () => {
  const narrow = await browser.context.newPage();
  try {
    await narrow.setViewportSize({ width: 390, height: 760 });
    await narrow.goto(`${url}demo/`);
    await narrow.waitForSelector('body[data-ready=true]', { timeout: 120_000 });
    const boxes = await narrow.evaluate(() => {
      const box = (selector) => document.querySelector(selector).getBoundingClientRect();
      const tile = box('#grid .tile');
      return {
        header: box('header').height, h1: box('header h1'), form: box('#goto'), status: box('#status'),
        statusClipped: document.getElementById('status').scrollWidth > document.getElementById('status').clientWidth,
        indent: tile.left - box('#grid').left, overflow: document.documentElement.scrollWidth - innerWidth,
        perRow: wvDemo.view.pagesPerRow,
      };
    });
    const line = (b) => b.top + b.height / 2;
    assert.ok(boxes.header < 50, `header ${boxes.header} px high`);
    assert.ok(Math.abs(line(boxes.h1) - line(boxes.form)) < 4 && Math.abs(line(boxes.form) - line(boxes.status)) < 4,
      JSON.stringify(boxes));
    assert.equal(boxes.statusClipped, false, 'the status is not cut');
    assert.ok(boxes.indent < 40, `pages indented ${boxes.indent} px`);
    assert.equal(boxes.overflow, 0);
    assert.ok(boxes.perRow >= 5, `${boxes.perRow} pages a row`);
    await narrow.screenshot({ path: join(OUT, 'demo-narrow.png') });
  } finally {
    await narrow.close();
  }
});

// Chromium's accessibility tree, as a screen reader gets it: the rows of
// the grid, each with its role, name, level, expanded state and focus.
// Position in set is not among the protocol's properties, so it is read from
// the element behind each accessibility node.
async function accessibleRows() {
  const cdp = await browser.context.newCDPSession(page);
  try {
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    const byId = new Map(nodes.map((n) => [n.nodeId, n]));
    const grid = nodes.find((n) => n.role?.value === 'treegrid');
    assert.ok(grid, 'a treegrid');
    const prop = (n, name) => n.properties?.find((p) => p.name === name)?.value.value;
    const rows = [];
    for (const id of grid.childIds) {
      const n = byId.get(id);
      if (n.role?.value !== 'row') continue;
      const { node } = await cdp.send('DOM.describeNode', { backendNodeId: n.backendDOMNodeId });
      const attrs = Object.fromEntries(node.attributes.flatMap((v, i, a) => (i % 2 ? [] : [[v, a[i + 1]]])));
      const cells = n.childIds.map((c) => byId.get(c));
      rows.push({
        name: n.name?.value, level: prop(n, 'level'), expanded: prop(n, 'expanded'),
        posinset: Number(attrs['aria-posinset']), setsize: Number(attrs['aria-setsize']),
        focused: [n, ...cells].find((c) => prop(c, 'focused'))?.name?.value ?? null,
        cells: cells.filter((c) => c.role?.value === 'gridcell').length,
      });
    }
    return rows;
  } finally {
    await cdp.detach();
  }
}

test('the accessibility tree tells where a row deep in the document stands', async () => {
  await goTo(777777); // Part 8, Chapter 8.8, Section 8.8.78, its 77th page
  await focusGrid();
  const w = await width();
  const rows = await accessibleRows();
  const own = rows.find((r) => r.focused !== null);
  assert.deepEqual(own, {
    name: own.name, level: 4, expanded: undefined, posinset: Math.floor(76 / w) + 1, setsize: Math.ceil(100 / w),
    focused: 'Page 777,777', cells: w,
  });
  assert.match(own.name, /Page 777,777/);
  const section = rows.find((r) => r.name === 'Section 8.8.79');
  assert.deepEqual(section, {
    name: 'Section 8.8.79', level: 3, expanded: true, posinset: 79, setsize: 100, focused: null, cells: 1,
  });
  // Up to the section's header and Enter: the tree reports it collapsed.
  await page.keyboard.press('ArrowLeft'); // stays in the row (not its first page)
  for (let i = 0; i < Math.floor(76 / w) + 1; i++) await page.keyboard.press('ArrowUp');
  assert.equal(await focused(), 'Section 8.8.78');
  await page.keyboard.press('Enter');
  const after = await accessibleRows();
  assert.deepEqual(after.find((r) => r.focused !== null),
    { name: 'Section 8.8.78', level: 3, expanded: false, posinset: 78, setsize: 100, focused: 'Section 8.8.78', cells: 1 });
  const chapter = after.find((r) => r.name === 'Chapter 8.9');
  if (chapter) assert.deepEqual([chapter.level, chapter.posinset, chapter.setsize], [2, 9, 10]);
  await page.keyboard.press('Enter');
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
