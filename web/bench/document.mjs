// Shared by the benchmarks and the node tests: a document built from
// fan-outs, and the command line's options.

// Builds a document from fan-outs, top down: [2, 3] is a root of level 2
// with 2 sections of 3 pages each. Returns the tree and its nodes by level.
export function buildDocument(wv, fanouts) {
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

/** The value after `--name` on the command line, else fallback. */
export function option(name, fallback) {
  const args = process.argv.slice(2);
  const at = args.indexOf(name);
  return at < 0 ? fallback : args[at + 1];
}
