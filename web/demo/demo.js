// A virtualized grid of page tiles over a generated document: parts,
// chapters and sections above a million pages. Only the rows on screen
// exist in the page; each frame asks the tree for them, and the scroll bar
// maps its thumb onto the tree through range positions.
import { loadWvtreen } from '../dist/index.js';

const ROW_HEIGHT = 40;
const TILE_WIDTH = 70; // tile and gap
const PAGE_INDENT = 60 + 16; // the pages' indent and the grid's padding
const RANGE = 0x7fffffff; // the scroll range [0, RANGE]
const NAMES = ['Page', 'Section', 'Chapter', 'Part'];

const params = new URLSearchParams(location.search);
// Parts, chapters per part, sections per chapter, pages per section.
const shape = (params.get('shape') ?? '10,10,100,100').split(',').map(Number);

const grid = document.getElementById('grid');
const scrollbar = document.getElementById('scrollbar');
const thumb = document.getElementById('thumb');
const status = document.getElementById('status');

const wv = await loadWvtreen();
const timings = {};

// ---- The document ----

function buildDocument() {
  const started = performance.now();
  const tree = wv.createTree({ rootLevel: shape.length });
  const branches = [];
  let position = 1;
  const fill = (depth) => {
    const level = shape.length - 1 - depth;
    for (let i = 0; i < shape[depth]; i++) {
      const node = tree.newNode(level);
      position = tree.insert(position, node);
      if (level > 0) {
        branches.push(node);
        fill(depth + 1);
      }
    }
  };
  fill(0);
  timings.buildMs = performance.now() - started;
  return { tree, branches };
}

const { tree, branches } = buildDocument();
const pageCount = tree.total(1, 0);
const view = wv.createView({ levelsShown: [0, 1, 2, 3], pagesPerRow: 1 });
for (const branch of branches) view.setExpanded(branch, true);

// ---- Rows ----

const state = { top: tree.nextRow(view, 1), focus: null, rowsShown: 1 };

// The row a shown node stands in: a branch is its own row, a page's row is
// named by its first page.
function rowOf(node) {
  if (tree.level(node) !== 0) return node;
  const width = view.pagesPerRow;
  return tree.find(tree.parent(node), Math.floor(tree.count(node, -1) / width) * width, 0);
}

// The highest collapsed ancestor of node, which stands for it on screen.
function shownAncestor(node) {
  let shown = node;
  for (let a = tree.parent(node); a !== null && a !== 1; a = tree.parent(a)) {
    if (!view.isExpanded(a)) shown = a;
  }
  return shown;
}

// The rows of one screen from state.top: what every frame computes.
function screenRows() {
  const rows = [];
  for (let r = state.top; r !== null && rows.length < state.rowsShown; r = tree.nextRow(view, r)) {
    if (tree.level(r) !== 0) {
      rows.push({ node: r, pages: null });
      continue;
    }
    const pages = [r];
    for (let p = tree.nextCol(view, r); p !== null; p = tree.nextCol(view, p)) pages.push(p);
    rows.push({ node: r, pages });
  }
  return rows;
}

// "Chapter 3.2" from the slots of node and its ancestors below the root.
function label(node) {
  const numbers = [];
  for (let n = node; n !== 1; n = tree.parent(n)) numbers.unshift(tree.count(n, -1) + 1);
  return `${NAMES[tree.level(node)]} ${numbers.join('.')}`;
}

function rowElement({ node, pages }) {
  const row = document.createElement('div');
  row.dataset.node = String(node);
  if (pages === null) {
    const expanded = view.isExpanded(node);
    row.className = `row header level-${tree.level(node)}`;
    row.dataset.expanded = String(expanded);
    row.innerHTML = `<span class="toggle">${expanded ? '▾' : '▸'}</span>`;
    row.append(label(node));
    if (node === state.focus) row.classList.add('focused');
    return row;
  }
  row.className = 'row pages';
  for (const page of pages) {
    const tile = document.createElement('div');
    const number = tree.count(page, shape.length) + 1;
    tile.className = page === state.focus ? 'tile focused' : 'tile';
    tile.dataset.node = String(page);
    tile.dataset.page = String(number);
    tile.textContent = String(number);
    row.append(tile);
  }
  return row;
}

function render() {
  const rows = screenRows();
  grid.replaceChildren(...rows.map(rowElement));
  const pos = tree.posFromNode(view, state.top, 0, RANGE);
  const track = scrollbar.clientHeight - thumb.offsetHeight;
  thumb.style.top = `${Math.round((pos / RANGE) * track)}px`;
  const first = rows.find((r) => r.pages)?.pages[0];
  status.textContent = `${pageCount.toLocaleString('en')} pages` +
    (first ? ` · page ${(tree.count(first, shape.length) + 1).toLocaleString('en')}` : '');
}

// ---- Layout ----

function layout() {
  const width = Math.max(1, Math.floor((grid.clientWidth - PAGE_INDENT) / TILE_WIDTH));
  if (width !== view.pagesPerRow) {
    view.pagesPerRow = width;
    state.top = rowOf(state.top);
  }
  state.rowsShown = Math.max(1, Math.floor((grid.clientHeight - 8) / ROW_HEIGHT));
  render();
}

// ---- Moving ----

function scrollRows(count) {
  for (let i = 0; i < Math.abs(count); i++) {
    const next = count > 0 ? tree.nextRow(view, state.top) : tree.prevRow(view, state.top);
    if (next === null) break;
    state.top = next;
  }
  render();
}

// Scrolls so that node's row is on screen, `ahead` rows below the top.
function reveal(node, ahead = 0) {
  const row = rowOf(node);
  const rows = screenRows().map((r) => r.node);
  if (rows.includes(row) && rows.indexOf(row) < state.rowsShown) return;
  state.top = row;
  for (let i = 0; i < ahead; i++) {
    const prev = tree.prevRow(view, state.top);
    if (prev === null) break;
    state.top = prev;
  }
}

function toggle(node) {
  view.setExpanded(node, !view.isExpanded(node));
  state.top = shownAncestor(state.top);
  render();
}

/** Expands the sections above page k (1-based), scrolls there and focuses it. */
function goToPage(k) {
  const page = tree.find(1, k - 1, 0);
  if (page === null) return null;
  for (let a = tree.parent(page); a !== null && a !== 1; a = tree.parent(a)) view.setExpanded(a, true);
  state.focus = page;
  state.top = rowOf(page);
  scrollRows(-Math.min(2, state.rowsShown - 1)); // two rows above it for context
  return page;
}

// Down and up keep the column where the next row has one.
function stepRow(forward) {
  const from = state.focus ?? state.top;
  const column = tree.level(from) === 0 ? tree.count(from, -1) % view.pagesPerRow : 0;
  let to = forward ? tree.nextRow(view, rowOf(from)) : tree.prevRow(view, rowOf(from));
  if (to === null) return;
  if (tree.level(to) === 0) {
    for (let i = 0; i < column; i++) {
      const beside = tree.nextCol(view, to);
      if (beside === null) break;
      to = beside;
    }
  }
  state.focus = to;
  reveal(to, forward ? state.rowsShown - 1 : 0);
  render();
}

function stepColumn(forward) {
  const from = state.focus ?? state.top;
  const to = forward ? tree.nextCol(view, from) : tree.prevCol(view, from);
  if (to === null) return;
  state.focus = to;
  render();
}

const keys = {
  ArrowDown: () => stepRow(true),
  ArrowUp: () => stepRow(false),
  ArrowRight: () => stepColumn(true),
  ArrowLeft: () => stepColumn(false),
  PageDown: () => scrollRows(state.rowsShown - 1),
  PageUp: () => scrollRows(1 - state.rowsShown),
  Enter: () => state.focus !== null && tree.level(state.focus) !== 0 && toggle(state.focus),
};

grid.addEventListener('keydown', (event) => {
  const action = keys[event.key];
  if (!action) return;
  event.preventDefault();
  action();
});

grid.addEventListener('click', (event) => {
  const target = event.target.closest('[data-node]');
  if (!target) return;
  const node = Number(target.dataset.node);
  state.focus = node;
  if (target.classList.contains('header')) toggle(node);
  else render();
  grid.focus();
});

grid.addEventListener('wheel', (event) => {
  event.preventDefault();
  scrollRows(Math.sign(event.deltaY) * 3);
}, { passive: false });

// The thumb's place is a range position; the row there is the new top.
function scrollToFraction(fraction) {
  const pos = Math.round(Math.min(1, Math.max(0, fraction)) * RANGE);
  state.top = tree.nodeFromPos(view, 0, RANGE, pos) ?? state.top;
  render();
}

scrollbar.addEventListener('pointerdown', (event) => {
  const rect = scrollbar.getBoundingClientRect();
  const track = rect.height - thumb.offsetHeight;
  const move = (e) => scrollToFraction((e.clientY - rect.top - thumb.offsetHeight / 2) / track);
  move(event);
  scrollbar.setPointerCapture(event.pointerId);
  scrollbar.addEventListener('pointermove', move);
  scrollbar.addEventListener('pointerup', () => scrollbar.removeEventListener('pointermove', move), { once: true });
});

document.getElementById('goto').addEventListener('submit', (event) => {
  event.preventDefault();
  const k = Number(document.getElementById('goto-page').value);
  if (Number.isInteger(k) && goToPage(k) !== null) grid.focus();
  else status.textContent = `no page ${k}`;
});

new ResizeObserver(layout).observe(grid);

// ---- Measurement (read by the browser test) ----

/** Mean milliseconds per frame at random places of the scroll range:
 * computing the rows of one screen, or, with dom, rendering them too. */
function measureFrames(frames = 2000, dom = false) {
  const saved = state.top;
  let seed = 12345;
  let tiles = 0;
  const started = performance.now();
  for (let i = 0; i < frames; i++) {
    seed = (seed * 1103515245 + 12345) >>> 0;
    state.top = tree.nodeFromPos(view, 0, RANGE, seed % RANGE);
    if (dom) render();
    else for (const row of screenRows()) tiles += row.pages ? row.pages.length : 1;
  }
  const ms = (performance.now() - started) / frames;
  state.top = saved;
  render();
  return { msPerFrame: ms, rowsPerFrame: state.rowsShown, pagesPerRow: view.pagesPerRow, tiles };
}

layout();
grid.focus();
window.wvDemo = { wv, tree, view, RANGE, shape, state, timings, goToPage, rowOf, screenRows, measureFrames, pageCount };
document.body.dataset.ready = 'true';
