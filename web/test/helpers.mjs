// Shared by the node tests: one loaded module and small documents.
import { loadWvtreen } from '../dist/node.js';
import { buildDocument as build } from '../bench/document.mjs';

export const messages = [];
export const wv = await loadWvtreen({ onMessage: (text) => messages.push(text) });

// A document from fan-outs, top down ([2, 3]: 2 sections of 3 pages):
// the tree and its nodes by level.
export const buildDocument = (fanouts) => build(wv, fanouts);

// The sub-tree of top as "index:level" in pre-order.
export function outline(tree, top = 1) {
  return [...tree.preorder(top)].map((n) => `${n}:${tree.level(n)}`).join(' ');
}

// A view showing levels with every branch of tree expanded.
export function expandedView(tree, levelsShown, pagesPerRow) {
  const view = wv.createView({ levelsShown, pagesPerRow });
  for (const node of tree.preorder()) if (tree.level(node) > 0) view.expand(node);
  return view;
}
