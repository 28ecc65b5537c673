// One screen of rows through the JavaScript layer in node, against the
// same screen natively (bench/web_peer.cpp: screen_in_one_call/50, the same
// glue code compiled natively, and screen_of_rows/50, a loop of the C
// row and column steps): a document
// of 10^6 pages, all expanded, 16 pages a row; each frame takes the row at a
// range position (the demo's sequence of positions) and the 50 rows from
// there with their pages, in one call (tree.screen).
//   node bench/screen.mjs [--reps 7] [--native build-bench/bench/bench_web_peer]
import { execFileSync } from 'node:child_process';
import { loadWvtreen } from '../dist/node.js';
import { buildDocument, option } from './document.mjs';

const SHAPE = [10, 10, 100, 100];
const RANGE = 0x7fffffff;
const ROWS = 50;
const FRAMES = 2000;

const wv = await loadWvtreen();
const { tree } = buildDocument(wv, SHAPE);
const view = wv.createView({ levelsShown: [0, 1, 2, 3], pagesPerRow: 16 });

// Microseconds a frame over FRAMES frames.
function run() {
  let seed = 12345;
  let tiles = 0;
  const started = performance.now();
  for (let i = 0; i < FRAMES; i++) {
    seed = (seed * 1103515245 + 12345) >>> 0;
    const top = tree.nodeAt(seed % RANGE, view, 0, RANGE);
    for (const row of tree.screen(view, top, ROWS)) tiles += row.pages ? row.pages.length : 1;
  }
  const us = ((performance.now() - started) / FRAMES) * 1000;
  if (tiles === 0) throw new Error('no rows');
  return us;
}

const reps = Number(option('--reps', 7));
run(); // warm-up
const times = Array.from({ length: reps }, run).sort((a, b) => a - b);
const median = times[times.length >> 1];
console.log(`node ${process.version}: a screen of ${ROWS} rows x 16 pages through the JavaScript layer: ` +
  `${median.toFixed(1)} µs (${times[0].toFixed(1)}–${times.at(-1).toFixed(1)}, ${reps} repetitions of ${FRAMES} frames)`);

const native = option('--native', null);
if (native) {
  const out = execFileSync(native, ['--benchmark_filter=screen_.*/50$', `--benchmark_repetitions=${reps}`,
    '--benchmark_format=json'], { maxBuffer: 1 << 24 });
  const runs = {};
  for (const b of JSON.parse(String(out)).benchmarks) {
    if (b.run_type === 'iteration') (runs[b.run_name] ??= []).push(b.real_time);
  }
  for (const [name, times] of Object.entries(runs)) {
    times.sort((a, b) => a - b);
    const nativeMedian = times[times.length >> 1];
    console.log(`native ${name}: ${nativeMedian.toFixed(1)} µs (${times[0].toFixed(1)}–${times.at(-1).toFixed(1)}); ` +
      `JavaScript layer / native: ${(median / nativeMedian).toFixed(2)}x`);
  }
}
