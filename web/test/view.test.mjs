// Views, display rows and columns, and the range mapping through them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Status, WvtreenError } from '../dist/node.js';
import { buildDocument, expandedView, wv } from './helpers.mjs';

test('a view grows to any node index, and refuses one past its limit unchanged', () => {
  for (const expandedByDefault of [true, false]) {
    const view = wv.createView({ levelsShown: [0, 1], pagesPerRow: 3, expandedByDefault });
    assert.equal(view.capacity, 0);
    assert.equal(view.expanded(70000), expandedByDefault);
    view.expand(70000, expandedByDefault); // the default: no byte needed
    assert.equal(view.capacity, 0);
    view.toggle(70000);
    assert.ok(view.capacity > 70000);
    assert.equal(view.expanded(70000), !expandedByDefault);
    assert.equal(view.expanded(69999), expandedByDefault, 'grown bytes hold the default');
    const capacity = view.capacity;
    for (const node of [0, wv.viewLimit, 2 ** 32 - 1]) {
      assert.throws(() => view.expand(node, !expandedByDefault), { status: Status.PARAM }, String(node));
    }
    assert.throws(() => view.collapse(-1), WvtreenError);
    assert.equal(view.capacity, capacity);
    view.dispose();
    view.dispose();
    assert.throws(() => view.expanded(1), { status: Status.PARAM });
  }
});

// Every row of a view maps to its range position and back; rows(), the
// steps back and the mapping agree on what the view shows.
function assertAgrees(tree, view, label) {
  const rows = [...tree.rows(view)];
  const back = [];
  for (let r = rows.at(-1); r !== null; r = tree.prevRow(view, r)) back.push(r);
  assert.deepEqual(back.reverse(), rows, `${label}: rows back`);
  const [low, high] = [0, 1_000_000];
  const wrong = rows.filter((row) => tree.nodeAt(tree.positionOf(row, view, low, high), view, low, high) !== row);
  assert.deepEqual(wrong, [], `${label}: rows that do not map back`);
  const shown = (node) => tree.level(node) === 0 || view.shows(tree.level(node));
  const hidden = (node) => {
    for (let a = tree.parent(node); a !== null && a !== 1; a = tree.parent(a)) if (!view.expanded(a)) return true;
    return false;
  };
  for (const node of tree.preorder()) {
    if (node !== 1 && shown(node) && !hidden(node)) assert.equal(tree.info(node, view).level, tree.level(node));
  }
  return rows;
}

test('a fresh view shows every branch expanded, and every row maps back before and after a collapse', () => {
  const { tree, byLevel } = buildDocument([2, 3, 5]);
  const view = wv.createView({ levelsShown: [0, 1, 2], pagesPerRow: 4 });
  assert.equal(view.expandedByDefault, true);
  assert.ok(byLevel[1].every((s) => view.expanded(s)));
  // 2 chapters, 6 sections, each section's 5 pages in 2 rows.
  const rows = assertAgrees(tree, view, 'fresh');
  assert.equal(rows.length, 2 + 6 + 6 * 2);
  const [s] = byLevel[1];
  view.collapse(s);
  assert.equal(assertAgrees(tree, view, 'collapsed').length, rows.length - 2);
  view.collapse(byLevel[2][1]);
  assert.equal(assertAgrees(tree, view, 'chapter collapsed').length, rows.length - 2 - 3 * 3);
  view.expand(s);
  view.expand(byLevel[2][1]);
  assert.deepEqual(assertAgrees(tree, view, 'expanded again'), rows);
  // A node added later counts as the default too.
  const added = tree.newNode(1);
  tree.insert(rows.at(-1), added);
  assert.equal(tree.nextRow(view, rows.at(-1)), added);
  assertAgrees(tree, view, 'grown');
  tree.dispose();
  view.dispose();
});

test('expandedByDefault false: only the top headers show until a branch is expanded', () => {
  const { tree, byLevel } = buildDocument([2, 3, 5]);
  const view = wv.createView({ levelsShown: [0, 1, 2], pagesPerRow: 4, expandedByDefault: false });
  assert.deepEqual(assertAgrees(tree, view, 'collapsed'), byLevel[2]);
  view.expand(byLevel[2][0]);
  assert.deepEqual(assertAgrees(tree, view, 'one open'), [byLevel[2][0], ...byLevel[1].slice(0, 3), byLevel[2][1]]);
  // Changing the default leaves the bytes already held as they are.
  view.expandedByDefault = true;
  assert.equal(view.expandedByDefault, true);
  assert.equal(assertAgrees(tree, view, 'default flipped').length, 5);
  assert.throws(() => wv.createView({ levelsShown: [0], pagesPerRow: 1, expandedByDefault: 1 }), { status: Status.PARAM });
  tree.dispose();
  view.dispose();
});

// A view's rows stepped one by one, each with its pages by column steps.
function steppedRows(tree, view, first, top, count = Infinity) {
  const rows = [];
  for (let node = first; node !== null && rows.length < count; node = tree.nextRow(view, node, top)) {
    if (tree.level(node) !== 0) {
      rows.push({ node, pages: null });
      continue;
    }
    const pages = [node];
    for (let p = tree.nextCol(view, node, top); p !== null; p = tree.nextCol(view, p, top)) pages.push(p);
    rows.push({ node, pages });
  }
  return rows;
}

test('screen gives the rows and pages the steps give, in one call', () => {
  const { tree, byLevel } = buildDocument([2, 3, 5]);
  const [c1, c2] = byLevel[2];
  const s = byLevel[1];
  const p = byLevel[0];
  // [levels shown, pages a row, first row, top, rows asked for]
  const cases = [
    [[0, 1, 2], 2, c1, 1, 1000],
    [[0, 1, 2], 2, p[6], 1, 4], // a row's second page first: the rest of its row
    [[0, 1, 2], 1, c1, 1, 1000],
    [[0, 1, 2], 7, c1, 1, 1000], // wider than a section
    [[0, 2], 3, c1, 1, 1000], // sections hidden: rows of pages run across them
    [[0], 4, p[0], 1, 1000], // pages only
    [[0, 1, 2], 2, s[4], c2, 1000], // within a chapter
    [[0, 1, 2], 2, p[5], s[1], 1000], // within a section
    [[0, 1, 2], 2, p[20], p[20], 1000], // a page as top
    [[0, 1, 2], 2, p[12], 1, 1000], // a page of the collapsed section
  ];
  for (const [levelsShown, pagesPerRow, first, top, count] of cases) {
    const view = wv.createView({ levelsShown, pagesPerRow });
    view.collapse(s[2]);
    const label = JSON.stringify({ levelsShown, pagesPerRow, first, top });
    assert.deepEqual(tree.screen(view, first, count, top), steppedRows(tree, view, first, top, count), label);
    view.dispose();
  }
  const view = wv.createView({ levelsShown: [0, 1, 2], pagesPerRow: 2 });
  const all = steppedRows(tree, view, c1, 1);
  assert.deepEqual(tree.screen(view, all[3].node, 4), all.slice(3, 7));
  assert.deepEqual(tree.screen(view, all.at(-1).node, 10), all.slice(-1));
  assert.deepEqual(tree.screen(view, c1, 0), []);
  assert.throws(() => tree.screen(view, 99999, 3), { status: Status.PARAM });
  assert.throws(() => tree.screen(view, c1, 2 ** 32 - 1), { status: Status.PARAM });
  tree.dispose();
  view.dispose();
});

test('view options are checked', () => {
  const bad = [
    { levelsShown: [8], pagesPerRow: 1 }, { levelsShown: [0], pagesPerRow: 0 },
    { levelsShown: [0], pagesPerRow: 65536 }, { levelsShown: 0, pagesPerRow: 1 }, undefined,
  ];
  for (const options of bad) assert.throws(() => wv.createView(options), { status: Status.PARAM });
  const view = wv.createView({ levelsShown: [1, 0, 1], pagesPerRow: 2 });
  assert.deepEqual(view.levelsShown, [0, 1]);
  view.pagesPerRow = 5;
  assert.equal(view.pagesPerRow, 5);
  assert.throws(() => { view.pagesPerRow = 0; }, { status: Status.PARAM });
  assert.equal(view.pagesPerRow, 5);
  view.dispose();
});

// Sections of 5 pages, 2 to a row: rows are [s, p0, p2, p4] per section.
function sectionRows(tree, section) {
  const pages = [...tree.pages(section)];
  return [section, pages[0], pages[2], pages[4]];
}

test('rows and columns of a document, and a collapsed section', () => {
  const { tree, byLevel } = buildDocument([2, 3, 5]);
  const view = expandedView(tree, [0, 1, 2], 2);
  const [c1, c2] = byLevel[2];
  const expected = [c1];
  for (const s of byLevel[1].slice(0, 3)) expected.push(...sectionRows(tree, s));
  expected.push(c2);
  for (const s of byLevel[1].slice(3)) expected.push(...sectionRows(tree, s));
  assert.deepEqual([...tree.rows(view)], [...expected]);
  // Stepping back visits the same rows.
  const back = [];
  for (let r = expected.at(-1); r !== null; r = tree.prevRow(view, r)) back.push(r);
  assert.deepEqual(back.reverse(), expected);

  const s = byLevel[1][1];
  const [p0, p1, p2] = tree.pages(s);
  assert.equal(tree.nextCol(view, p0), p1);
  assert.equal(tree.nextCol(view, p1), null); // the row's end
  assert.equal(tree.prevCol(view, p2), null);
  assert.equal(tree.nextCol(view, s), null); // a branch has no columns

  view.collapse(s);
  const collapsed = [...tree.rows(view)];
  assert.deepEqual(collapsed, expected.filter((r) => !sectionRows(tree, s).slice(1).includes(r)));
  assert.deepEqual([...tree.rows(view, c1)].slice(0, 3), [c1, ...sectionRows(tree, byLevel[1][0]).slice(0, 2)]);
  tree.dispose();
  view.dispose();
});

test('range positions: rows map there and back; a collapsed section keeps its share', () => {
  const { tree, byLevel } = buildDocument([3, 4, 7]);
  const view = expandedView(tree, [0, 1, 2], 3);
  const [low, high] = [0, 1_000_000];
  const rows = [...tree.rows(view)];
  let last = -1;
  for (const row of rows) {
    const pos = tree.posFromNode(view, row, low, high);
    assert.ok(pos > last, `rows in order at ${row}`);
    assert.equal(tree.nodeFromPos(view, low, high, pos), row);
    last = pos;
  }
  // Collapsing moves nothing else: the section's range stays its own, and
  // every value in it now names the section.
  const s = byLevel[1][5];
  const next = tree.nextPeer(s);
  const start = tree.posFromNode(view, s, low, high);
  const end = tree.posFromNode(view, next, low, high);
  const before = rows.map((r) => tree.posFromNode(view, r, low, high));
  view.collapse(s);
  for (let pos = start; pos < end; pos += Math.max(1, Math.floor((end - start) / 50))) {
    assert.equal(tree.nodeFromPos(view, low, high, pos), s, `value ${pos}`);
  }
  assert.equal(tree.nodeFromPos(view, low, high, end - 1), s);
  assert.equal(tree.nodeFromPos(view, low, high, end), next);
  const visible = rows.filter((r) => tree.parent(r) !== s);
  for (const r of visible) assert.equal(tree.posFromNode(view, r, low, high), before[rows.indexOf(r)]);
  assert.throws(() => tree.posFromNode(view, 99999, low, high), WvtreenError);
  tree.dispose();
  view.dispose();
});

test('a view of one module is refused by a tree of another', async () => {
  const { loadWvtreen } = await import('../dist/node.js');
  const other = await loadWvtreen();
  const view = other.createView({ levelsShown: [0], pagesPerRow: 1 });
  const tree = wv.createTree();
  assert.throws(() => [...tree.rows(view)], { status: Status.PARAM });
  tree.dispose();
  view.dispose();
});
