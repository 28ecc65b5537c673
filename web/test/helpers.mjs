// Shared by the node tests: one loaded module and small documents.
import { loadWvtreen } from '../dist/node.js';

export const messages = [];
export const wv = await loadWvtreen({ onMessage: (text) => messages.push(text) });

// Builds a document from fan-outs, top down: [2, 3] is a root of level 2
// with 2 sections of 3 pages each. Returns the tree and its nodes by level.
export function buildDocument(fanouts) {
  const tree = wv.createTree({ rootLevel: fanouts.length });
  const byLevel = fanouts.map(() => []);
  let position = 1;
  const fill = (depth) => {
    const level = fanouts.length - 1 - depth;
    for (let i = 0; i < fanouts[depth]; i++) {
      const node = tree.newNode(level);
      position = tree.insert(position, node);
      byLevel[level].push(node);
      if (level > 0) fill(depth + 1);
    }
  };
  fill(0);
  return { tree, byLevel };
}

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
