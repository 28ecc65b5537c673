// Views, display rows and columns, and the range mapping through them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Status, WvtreenError } from '../dist/node.js';
import { buildDocument, expandedView, wv } from './helpers.mjs';

test('a view grows to any node index, and refuses one past its limit unchanged', () => {
  const view = wv.createView({ levelsShown: [0, 1], pagesPerRow: 3 });
  assert.equal(view.capacity, 0);
  assert.equal(view.isExpanded(70000), false);
  view.setExpanded(70000, true);
  assert.ok(view.capacity > 70000);
  assert.equal(view.isExpanded(70000), true);
  assert.equal(view.isExpanded(69999), false);
  view.setExpanded(70000, false);
  assert.equal(view.isExpanded(70000), false);
  const capacity = view.capacity;
  for (const node of [0, wv.viewLimit, 2 ** 32 - 1]) {
    assert.throws(() => view.setExpanded(node, true), { status: Status.PARAM }, String(node));
  }
  assert.throws(() => view.setExpanded(-1, true), WvtreenError);
  assert.equal(view.capacity, capacity);
  view.dispose();
  view.dispose();
  assert.throws(() => view.isExpanded(1), { status: Status.PARAM });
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

  view.setExpanded(s, false);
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
  view.setExpanded(s, false);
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
