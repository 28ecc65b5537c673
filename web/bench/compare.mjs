// The library beside the peer a web developer would write (peer.mjs), in
// node, at 10^4, 10^5 and 10^6 pages: build, collapse and expand a section
// (with the screen of rows there), go to a page under collapsed sections,
// a node's position, the node at a position, and memory. Each figure is the
// mean time of one operation over a repetition's operations; the table
// gives the median of the repetitions and their range.
//   node bench/compare.mjs [--reps 7] [--sizes 4,5,6]      (after ./build.sh wasm)
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { loadWvtreen } from '../dist/node.js';
import { buildDocument, option } from './document.mjs';
import { PeerDocument } from './peer.mjs';

const SHAPES = { 4: [1, 10, 10, 100], 5: [10, 10, 10, 100], 6: [10, 10, 100, 100] };
const WIDTH = 16; // pages a row
const SCREEN = 50; // rows a screen
const RANGE = 0x7fffffff;

const args = process.argv.slice(2);

const wv = await loadWvtreen();

function buildLibrary(shape) {
  const { tree, byLevel } = buildDocument(wv, shape);
  const sections = byLevel[1];
  const view = wv.createView({ levelsShown: [0, 1, 2, 3], pagesPerRow: WIDTH });
  return { tree, view, sections };
}

function peerSections(peer) {
  const sections = [];
  const walk = (b) => (b.level === 1 ? sections.push(b) : b.children.forEach(walk));
  walk(peer.root);
  return sections;
}

// A seeded sequence, the same for both sides.
function randoms(count, below, seed = 12345) {
  const out = [];
  for (let i = 0; i < count; i++) {
    seed = (seed * 1103515245 + 12345) >>> 0;
    out.push(seed % below);
  }
  return out;
}

// Mean ms per operation of each repetition: ops(i) for i < count, timed
// one by one and summed; undo(i) and setup(i), when given, run untimed
// after and before each.
function repeat(reps, count, op, undo, setup) {
  const means = [];
  for (let r = 0; r <= reps; r++) {
    let total = 0;
    for (let i = 0; i < count; i++) {
      setup?.(i);
      const started = performance.now();
      op(i);
      total += performance.now() - started;
      undo?.(i);
    }
    if (r > 0) means.push(total / count); // the first is a warm-up
  }
  return means.sort((a, b) => a - b);
}

const median = (sorted) => sorted[sorted.length >> 1];

function measure(exp, reps) {
  const shape = SHAPES[exp];
  const pages = shape.reduce((a, b) => a * b, 1);
  const lib = buildLibrary(shape);
  const peer = new PeerDocument(shape, WIDTH);
  const { tree, view } = lib;
  const psections = peerSections(peer);
  const n = lib.sections.length;
  const rows = {};
  const row = (name, library, peerTimes) => {
    rows[name] = { library, peer: peerTimes };
  };

  row('build', repeat(reps, 1, () => {
    const built = buildLibrary(shape);
    built.tree.dispose();
    built.view.dispose();
  }), repeat(reps, 1, () => new PeerDocument(shape, WIDTH)));

  const ops = 50;
  const which = randoms(ops, n);
  const targets = randoms(ops, pages, 777);
  // Each operation twice: alone (the new state and the place to scroll to:
  // the library's range position, the peer's row index), and with the
  // screen of rows from there that a display then draws.
  for (const screen of [false, true]) {
    const then = screen ? ', then its screen' : '';
    // Collapse (on false) or expand a section, each undone after it.
    const setSection = (on) => row(`${on ? 'expand' : 'collapse'} a section${then}`, repeat(reps, ops, (i) => {
      const s = lib.sections[which[i]];
      view.expand(s, on);
      tree.positionOf(s, view, 0, RANGE);
      if (screen) tree.screen(view, s, SCREEN);
    }, (i) => view.expand(lib.sections[which[i]], !on)), repeat(reps, ops, (i) => {
      const s = psections[which[i]];
      peer.setExpanded(s, on);
      if (screen) peer.screen(s.row, SCREEN);
    }, (i) => peer.setExpanded(psections[which[i]], !on)));
    setSection(false);
    // Each expand starts from its section collapsed (untimed, as each undo).
    for (const i of which) view.collapse(lib.sections[i]);
    for (const i of which) psections[i].expanded = false;
    peer.rebuild();
    setSection(true);
    for (const i of which) view.expand(lib.sections[i]);
    for (const s of psections) s.expanded = true;
    peer.rebuild();

    // Go to a page whose section and chapter are collapsed, the rest open
    // (the demo's case); then with every section collapsed, where the
    // peer's rebuild has the fewest rows to make.
    const libGoTo = (i) => {
      const page = tree.find(1, targets[i], 0);
      const section = tree.parent(page);
      for (let a = section; a !== 1; a = tree.parent(a)) view.expand(a);
      const first = tree.find(section, Math.floor(tree.count(page, -1) / WIDTH) * WIDTH, 0);
      tree.positionOf(first, view, 0, RANGE);
      if (screen) tree.screen(view, first, SCREEN);
    };
    const peerGoTo = (i) => {
      const at = peer.goToPage(targets[i]);
      if (screen) peer.screen(at, SCREEN);
    };
    const libSection = (i) => tree.parent(tree.find(1, targets[i], 0));
    const peerSection = (i) => peer.page(targets[i]).parent;
    row(`go to a page in a collapsed section and chapter${then}`, repeat(reps, ops, libGoTo, undefined, (i) => {
      view.collapse(libSection(i));
      view.collapse(tree.parent(libSection(i)));
    }), repeat(reps, ops, peerGoTo, undefined, (i) => {
      peerSection(i).expanded = false;
      peerSection(i).parent.expanded = false;
      peer.rebuild();
    }));
    for (const s of lib.sections) view.collapse(s);
    for (const s of psections) s.expanded = false;
    peer.rebuild();
    row(`go to a page, every section collapsed${then}`, repeat(reps, ops, libGoTo,
      (i) => view.collapse(libSection(i))), repeat(reps, ops, peerGoTo, (i) => peer.setExpanded(peerSection(i), false)));
    for (const s of lib.sections) view.expand(s);
    for (const s of psections) s.expanded = true;
    peer.rebuild();
  }

  const many = 20_000;
  const chosen = randoms(many, pages, 4242);
  const libPages = chosen.map((k) => tree.find(1, k, 0));
  const peerPages = chosen.map((k) => peer.page(k));
  let sink = 0;
  row('position of a page', repeat(reps, many, (i) => {
    sink += tree.positionOf(libPages[i], view, 0, RANGE);
  }), repeat(reps, many, (i) => {
    sink += peer.rowOf(peerPages[i]);
  }));
  const positions = randoms(many, RANGE, 99);
  const rowCount = peer.rowNode.length;
  row('node at a position', repeat(reps, many, (i) => {
    sink += tree.nodeAt(positions[i], view, 0, RANGE);
  }), repeat(reps, many, (i) => {
    sink += peer.nodeAtRow(Math.floor((positions[i] / RANGE) * (rowCount - 1))).index;
  }));
  tree.dispose();
  view.dispose();
  return { pages, rows, sink };
}

// Bytes the document takes, in a process of its own: resident memory before
// and after building it; the peer's JS heap; the library's module memory
// (its WebAssembly memory, which grows in steps, so an upper bound).
function memoryChild(side, exp) {
  const moduleBytes = () => probe.tree.core.m.HEAPU8.length; // the layer's internal handle
  const probe = buildLibrary([1]);
  globalThis.gc();
  const before = process.memoryUsage();
  const moduleBefore = moduleBytes();
  const kept = side === 'library' ? buildLibrary(SHAPES[exp]) : new PeerDocument(SHAPES[exp], WIDTH);
  globalThis.gc();
  const after = process.memoryUsage();
  process.stdout.write(JSON.stringify({ rss: after.rss - before.rss, heap: after.heapUsed - before.heapUsed,
    module: moduleBytes() - moduleBefore }));
  return kept;
}

function memory(side, exp) {
  const out = execFileSync(process.execPath, ['--expose-gc', fileURLToPath(import.meta.url), '--memory', side, String(exp)]);
  return JSON.parse(String(out));
}

const fmt = (ms) => (ms >= 1 ? `${ms.toFixed(1)} ms` : ms >= 0.001 ? `${(ms * 1000).toFixed(1)} µs` : `${(ms * 1e6).toFixed(0)} ns`);
const spread = (sorted) => `${fmt(median(sorted))} (${fmt(sorted[0])}–${fmt(sorted.at(-1))})`;
const mb = (bytes) => `${(bytes / 2 ** 20).toFixed(1)} MiB`;

if (args[0] === '--memory') {
  memoryChild(args[1], Number(args[2]));
} else {
  const reps = Number(option('--reps', 7));
  const sizes = option('--sizes', '4,5,6').split(',').map(Number);
  console.log(`node ${process.version}; ${reps} repetitions; median (fastest–slowest) per operation; ` +
    `${WIDTH} pages a row, a screen of ${SCREEN} rows`);
  for (const exp of sizes) {
    const { pages, rows } = measure(exp, reps);
    console.log(`\n10^${exp} pages (${pages.toLocaleString('en')})\n`);
    console.log('| operation | wvtreen (wasm) | peer (JS objects) | peer / wvtreen |');
    console.log('|---|---|---|---|');
    for (const [name, { library, peer }] of Object.entries(rows)) {
      console.log(`| ${name} | ${spread(library)} | ${spread(peer)} | ${(median(peer) / median(library)).toFixed(1)}x |`);
    }
    const lm = memory('library', exp);
    const pm = memory('peer', exp);
    console.log(`| memory: resident (the library's module memory; the peer's JS heap) | ${mb(lm.rss)} ` +
      `(module ${mb(lm.module)}) | ${mb(pm.rss)} (heap ${mb(pm.heap)}) | ${(pm.rss / lm.rss).toFixed(1)}x |`);
  }
}
