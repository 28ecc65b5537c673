// The Tree wrapper over the C interface: editing, counts and positions,
// walks, streams and text, and what bad input gets.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Status, WvtreenError } from '../dist/node.js';
import { buildDocument, messages, outline, wv } from './helpers.mjs';

test('a deep document: levels, totals, and count and find as inverses', () => {
  const { tree, byLevel } = buildDocument([2, 3, 4]);
  assert.equal(tree.level(1), 3);
  assert.deepEqual([tree.total(1, 0), tree.total(1, 1), tree.total(1, 2)], [24, 6, 2]);
  const pages = [...tree.pages()];
  assert.deepEqual(pages, byLevel[0]);
  pages.forEach((page, k) => {
    assert.equal(tree.count(page, 3), k);
    assert.equal(tree.find(1, k, 0), page);
  });
  assert.equal(tree.find(1, 24, 0), null);
  // Within a section: its pages are numbered from 0.
  const section = byLevel[1][4];
  assert.equal(tree.count(tree.find(section, 2, 0), 1), 2);
  tree.dispose();
});

test('walks end with null, and the iterators stay within top', () => {
  const { tree, byLevel } = buildDocument([2, 2]);
  const [s1, s2] = byLevel[1];
  const [p1, p2, p3, p4] = byLevel[0];
  assert.equal(outline(tree), `1:2 ${s1}:1 ${p1}:0 ${p2}:0 ${s2}:1 ${p3}:0 ${p4}:0`);
  assert.deepEqual([...tree.preorder(s2)], [s2, p3, p4]);
  assert.deepEqual([...tree.pages(s1)], [p1, p2]);
  assert.deepEqual([...tree.pages(p3)], [p3]);
  const steps = [
    ['parent', p3, s2], ['parent', 1, null], ['next', p2, s2], ['prev', s2, p2],
    ['nextPeer', p2, null], ['prevPeer', s2, s1], ['nextPage', p2, p3], ['prevPage', p1, null],
  ];
  for (const [step, from, expected] of steps) assert.equal(tree[step](from), expected, `${step}(${from})`);
  assert.equal(tree.next(p2, s1), null); // top bounds the walk
  assert.equal(tree.nextInLevel(s1), s2);
  assert.equal(tree.nextInLevel(p2, 0), p3);
  assert.equal(tree.prevInLevel(s1), null);
  tree.dispose();
});

// The nodes the single steps give, one call each.
function stepped(step, from) {
  const nodes = [];
  for (let n = step(from); n !== null; n = step(n)) nodes.push(n);
  return nodes;
}

test('the iterators read in batches and give what the single steps give, through edits', () => {
  const { tree, byLevel } = buildDocument([3, 40, 30]); // 1200 pages: several batches
  assert.deepEqual([...tree.preorder()], [1, ...stepped((n) => tree.next(n), 1)]);
  assert.deepEqual([...tree.pages()], stepped((n) => tree.nextPage(n), 1));
  const section = byLevel[1][41];
  assert.deepEqual([...tree.pages(section)], stepped((n) => tree.nextPage(n, section), section));
  const view = wv.createView({ levelsShown: [0, 1, 2], pagesPerRow: 7 });
  assert.deepEqual([...tree.rows(view)], stepped((n) => tree.nextRow(view, n), 1));

  // An edit or a collapse between two nodes reaches the rest of the walk.
  const seen = [];
  let added = null;
  for (const page of tree.pages()) {
    seen.push(page);
    if (seen.length === 20) {
      added = tree.newNode(0);
      tree.insert(page, added);
    }
    if (seen.length === 25) tree.delete(tree.nextPage(page), 3);
  }
  assert.equal(seen[20], added);
  assert.deepEqual(seen, [...tree.pages()]);
  const rows = [];
  for (const row of tree.rows(view)) {
    rows.push(row);
    if (row === byLevel[1][2]) view.collapse(row);
  }
  assert.deepEqual(rows, [...tree.rows(view)]);
  assert.equal(rows[rows.indexOf(byLevel[1][2]) + 1], byLevel[1][3]);
  // A bad top is the walk's error.
  assert.throws(() => [...tree.preorder(99999)], { status: Status.PARAM });
  view.dispose();
  tree.dispose();
});

test('editing: add, insert, move, extract and delete', () => {
  const { tree, byLevel } = buildDocument([2, 2]);
  const [s1, s2] = byLevel[1];
  const [p1, p2, p3, p4] = byLevel[0];
  // A page added after p1 lands in s1; insert returns where it went.
  const p5 = tree.newNode(0);
  assert.equal(tree.add(p1, p5), p5);
  assert.equal(tree.insert(p5, tree.newNode(0)), p5 + 1);
  assert.deepEqual([...tree.pages(s1)], [p1, p5, p5 + 1, p2]);
  // Two pages moved to the front of s2.
  assert.equal(tree.move(s2, p5, 2), 2);
  assert.deepEqual([...tree.pages(s2)], [p5, p5 + 1, p3, p4]);
  // s2's pages go to s1, and s2 is removed.
  tree.extract(s2);
  assert.deepEqual([...tree.pages(s1)], [p1, p2, p5, p5 + 1, p3, p4]);
  assert.equal(tree.total(1, 1), 1);
  assert.equal(tree.delete(p2, 3), 3);
  assert.deepEqual([...tree.pages()], [p1, p3, p4]);
  assert.throws(() => tree.move(p1, p1), { status: Status.PARAM });
  tree.dispose();
});

test('save and restore give the same tree and the same bytes', () => {
  const { tree } = buildDocument([3, 2, 5]);
  const bytes = tree.save();
  assert.ok(bytes instanceof Uint8Array && bytes.length > 0);
  const copy = wv.restore(bytes);
  assert.equal(outline(copy), outline(tree));
  assert.deepEqual(copy.save(), bytes);
  // depth 1: the root and its children only.
  const shallow = wv.restore(tree.save(1, 1));
  assert.equal(shallow.total(1, 2), 3);
  for (const t of [tree, copy, shallow]) t.dispose();
});

test('restore refuses damaged bytes with a status and no crash', () => {
  const { tree } = buildDocument([2, 3]);
  const bytes = tree.save();
  tree.dispose();
  assert.throws(() => wv.restore(bytes.subarray(0, bytes.length - 3)), { status: Status.EOF });
  assert.throws(() => wv.restore(new Uint8Array(0)), WvtreenError);
  // Random damage: each restore gives a tree or a WvtreenError, never another fault.
  let seed = 7;
  const random = () => (seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32;
  for (let round = 0; round < 300; round++) {
    const damaged = bytes.slice();
    for (let i = 0; i < 4; i++) damaged[Math.floor(random() * damaged.length)] = Math.floor(random() * 256);
    try {
      const restored = wv.restore(damaged.subarray(0, 1 + Math.floor(random() * damaged.length)));
      for (const node of restored.preorder()) restored.level(node);
      restored.dispose();
    } catch (error) {
      assert.ok(error instanceof WvtreenError, String(error));
    }
  }
  const healthy = wv.restore(bytes);
  assert.equal(healthy.total(1, 0), 6);
  healthy.dispose();
});

test('text expands templates, long ones in full', () => {
  const { tree, byLevel } = buildDocument([2, 3]);
  const page = byLevel[0][4];
  assert.equal(tree.text(page, '@n'), tree.text(page, '#n'));
  assert.match(tree.text(page, 'TreeVersion'), /\S/);
  const long = 'x'.repeat(5000);
  assert.equal(tree.text(page, long), long);
  assert.ok(tree.text(1, 'COUNTS').length > 0);
  tree.dispose();
});

test('bad arguments: a PARAM error that names them, and the tree unchanged', () => {
  const { tree } = buildDocument([2, 2]);
  const before = outline(tree);
  const calls = [
    () => tree.level(-1), () => tree.level(1.5), () => tree.level('1'), () => tree.level(2 ** 32),
    () => tree.newNode(256), () => tree.find(1, NaN, 0), () => tree.next(2, -3), () => tree.text(1, 5),
    () => wv.createTree({ rootLevel: 0 }), () => wv.restore([1, 2, 3]), () => tree.nextRow({}, 2),
  ];
  for (const call of calls) {
    assert.throws(call, (error) => {
      assert.ok(error instanceof WvtreenError);
      assert.equal(error.status, Status.PARAM);
      assert.equal(error.statusText, wv.statusText(Status.PARAM));
      return true;
    }, String(call));
  }
  assert.equal(outline(tree), before);
  tree.dispose();
});

test('info reads the C struct: level, children, a page\'s slot, and the view\'s byte', () => {
  const { tree, byLevel } = buildDocument([2, 3]);
  const view = wv.createView({ levelsShown: [0, 1], pagesPerRow: 2, expandedByDefault: false });
  const section = byLevel[1][1];
  view.expand(section);
  assert.deepEqual(tree.info(section, view), { level: 1, flags: 1, childCount: 3, slot: 0 });
  assert.deepEqual(tree.info(section), { level: 1, flags: 0, childCount: 3, slot: 0 });
  // The second page of its section: a non-zero slot, read from its word.
  const page = byLevel[0][4];
  assert.deepEqual(tree.info(page, view), { level: 0, flags: 0, childCount: 0, slot: 1 });
  assert.equal(tree.count(page, -1), 1);
  view.dispose();
  tree.dispose();
});

test('a node the tree does not hold: PARAM, with the message passed to onMessage', () => {
  const tree = wv.createTree();
  messages.length = 0;
  assert.throws(() => tree.level(4242), { status: Status.PARAM });
  assert.match(messages.join('\n'), /4242/);
  tree.dispose();
});

test('a disposed tree refuses every call; dispose may repeat', () => {
  const tree = wv.createTree({ rootLevel: 4 });
  tree[Symbol.dispose]();
  assert.ok(tree.disposed);
  tree.dispose();
  assert.throws(() => tree.level(1), { status: Status.PARAM, message: /disposed/ });
  assert.throws(() => [...tree.pages()], { status: Status.PARAM });
});

test('status texts come from the library', () => {
  assert.equal(wv.statusText(Status.PATH), 'Path is bad.');
  assert.equal(wv.statusText(Status.NOMEM), 'Not enough memory.');
  const error = new WvtreenError(Status.PATH, 'Path is bad.');
  assert.equal(error.message, 'Path is bad.');
});
