// The benchmark's peer (bench/peer.mjs) gives the library's answers: the
// same rows before and after collapses, the same page for go to page, the
// same row for a node, so that the figures beside it compare like work.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PeerDocument } from '../bench/peer.mjs';
import { buildDocument, wv } from './helpers.mjs';

// A node's place as its slots from the root down: "2.0.3".
const libraryPath = (tree, node) => {
  const slots = [];
  for (let n = node; n !== 1; n = tree.parent(n)) slots.unshift(tree.count(n, -1));
  return slots.join('.');
};
const peerPath = (node) => {
  const slots = [];
  for (let n = node; n.parent !== null; n = n.parent) slots.unshift(n.index);
  return slots.join('.');
};

test('the peer shows the rows the library shows, through collapses and go to page', () => {
  const shape = [2, 3, 4, 7];
  const width = 3;
  const { tree, byLevel } = buildDocument(shape);
  const view = wv.createView({ levelsShown: [0, 1, 2, 3], pagesPerRow: width });
  const peer = new PeerDocument(shape, width);
  const peerBranch = (node) => libraryPath(tree, node).split('.').reduce((b, i) => b.children[Number(i)], peer.root);

  const agree = (label) => {
    const rows = tree.screen(view, tree.nextRow(view, 1), 10_000);
    const peerRows = peer.screen(0, 10_000);
    const asPaths = (r, path) => `${path(r.node)}${r.pages ? `[${r.pages.map(path).join(' ')}]` : ''}`;
    assert.deepEqual(peerRows.map((r) => asPaths(r, peerPath)), rows.map((r) => asPaths(r, (n) => libraryPath(tree, n))), label);
    // Every row's node maps to its row index, as the library's nodes map
    // to their range positions and back.
    peerRows.forEach((r, i) => assert.equal(peer.rowOf(r.node), i, `${label}: row ${i}`));
  };
  agree('expanded');
  for (const section of [byLevel[1][1], byLevel[1][5]]) {
    view.collapse(section);
    peer.setExpanded(peerBranch(section), false);
  }
  view.collapse(byLevel[2][3]);
  peer.setExpanded(peerBranch(byLevel[2][3]), false);
  agree('collapsed');
  for (const k of [0, 20, 29, 57, 100, 167]) {
    const page = tree.find(1, k, 0);
    assert.equal(peer.pageNumber(peer.page(k)), tree.count(page, shape.length));
    assert.equal(peerPath(peer.page(k)), libraryPath(tree, page));
    const row = peer.goToPage(k);
    for (let a = tree.parent(page); a !== 1; a = tree.parent(a)) view.expand(a);
    assert.equal(peerPath(peer.nodeAtRow(row)), libraryPath(tree, rowOfPage(tree, view, page)), `page ${k}`);
  }
  agree('after go to page');
  assert.equal(peer.page(peer.pageCount), null);
  tree.dispose();
  view.dispose();
});

// The first page of the row a page stands in.
function rowOfPage(tree, view, page) {
  return tree.find(tree.parent(page), Math.floor(tree.count(page, -1) / view.pagesPerRow) * view.pagesPerRow, 0);
}
