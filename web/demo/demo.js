// A virtualized tree grid of page tiles over a generated document: parts,
// chapters and sections above a million pages. Only the rows on screen
// exist in the page; each frame asks the tree for them in one call, and the
// scroll bar maps its thumb onto the tree through range positions. Every
// row tells assistive technology where it stands in the whole document
// (level, expanded, its place among its peers), from the tree's counts.
import { loadWvtreen } from '../dist/index.js';

const RANGE = 0x7fffffff; // the scroll range [0, RANGE]
const NAMES = ['Page', 'Section', 'Chapter', 'Part'];
const DEFAULT_SHAPE = '10,10,100,100';
const grouped = new Intl.NumberFormat('en').format; // 1,234,567

const grid = document.getElementById('grid');
const scrollbar = document.getElementById('scrollbar');
const thumb = document.getElementById('thumb');
const status = document.getElementById('status');
const alert = document.getElementById('error');

// Shows a failure where the user looks, not only in the console.
function showError(message) {
  alert.textContent = message;
  alert.hidden = false;
}

function clearError() {
  alert.hidden = true;
  alert.textContent = '';
}

// Runs an event's work; a failure is shown rather than thrown uncaught.
const guarded = (work) => (...args) => {
  try {
    work(...args);
  } catch (error) {
    console.error(error);
    showError(error instanceof Error ? error.message : String(error));
  }
};

// ---- The document ----

/** Parts, chapters per part, sections per chapter, pages per section (or
 * any 1..7 counts, top down), checked before anything is built. */
function parseShape(text, nodeLimit) {
  const fields = text.split(',');
  if (fields.length > 7 || fields.some((f) => !/^\s*\d+\s*$/.test(f))) {
    throw new Error(`shape "${text}" must be 1 to 7 whole numbers separated by commas, such as ${DEFAULT_SHAPE}`);
  }
  const shape = fields.map(Number);
  if (shape.some((n) => n < 1)) throw new Error(`shape "${text}" has a count of 0: every level needs at least one node`);
  let nodes = 1;
  let product = 1;
  for (const n of shape) nodes += product *= n;
  if (nodes >= nodeLimit) {
    throw new Error(`shape "${text}" makes ${grouped(nodes)} nodes; ` +
      `this page holds at most ${grouped(nodeLimit - 1)}`);
  }
  return shape;
}

function buildDocument(wv, shape) {
  const tree = wv.createTree({ rootLevel: shape.length });
  let position = 1;
  const fill = (depth) => {
    const level = shape.length - 1 - depth;
    for (let i = 0; i < shape[depth]; i++) {
      position = tree.insert(position, tree.newNode(level));
      if (level > 0) fill(depth + 1);
    }
  };
  try {
    fill(0);
  } catch (error) {
    tree.dispose();
    throw new Error(`shape "${shape.join(',')}" cannot be built: ${error.message}`);
  }
  return tree;
}

function start(wv, shape) {
  const timings = {};
  const started = performance.now();
  const tree = buildDocument(wv, shape);
  timings.buildMs = performance.now() - started;
  const pageCount = tree.total(1, 0);
  const levels = shape.length; // the root's level; rows are levels 0..levels-1
  // Every branch expanded: the view's default.
  const view = wv.createView({ levelsShown: Array.from({ length: levels }, (_, i) => i), pagesPerRow: 1 });
  const state = { top: tree.nextRow(view, 1), focus: null, rowsShown: 1, indent: 20 };
  const name = (level) => NAMES[level] ?? `Level ${level}`;
  const pageNumber = (page) => tree.count(page, levels) + 1;

  // ---- Rows ----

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
      if (!view.expanded(a)) shown = a;
    }
    return shown;
  }

  // The rows of one screen from state.top: what every frame computes.
  const screenRows = () => (state.top === null ? [] : tree.screen(view, state.top, state.rowsShown));

  // "Chapter 3.2" from the slots of node and its ancestors below the root.
  function label(node) {
    const numbers = [];
    for (let n = node; n !== 1; n = tree.parent(n)) numbers.unshift(tree.count(n, -1) + 1);
    return `${name(tree.level(node))} ${numbers.join('.')}`;
  }

  // Where a row stands for assistive technology: its depth, and its place
  // among its parent's rows, from the tree's counts (the whole document, not
  // the rows on screen). A row of pages is one of its section's page rows.
  function rowPlace(node, isBranch) {
    const level = tree.level(node);
    const parent = tree.parent(node);
    if (isBranch) {
      return { depth: levels - level, posinset: tree.count(node, -1) + 1, setsize: tree.total(parent, level) };
    }
    const width = view.pagesPerRow;
    return {
      depth: levels,
      posinset: Math.floor(tree.count(node, -1) / width) + 1,
      setsize: Math.ceil(tree.total(parent, 0) / width),
    };
  }


  function rowElement({ node, pages }) {
    const row = document.createElement('div');
    const place = rowPlace(node, pages === null);
    row.setAttribute('role', 'row');
    row.setAttribute('aria-level', String(place.depth));
    row.setAttribute('aria-posinset', String(place.posinset));
    row.setAttribute('aria-setsize', String(place.setsize));
    row.dataset.node = String(node);
    row.style.paddingLeft = `${state.indent * (place.depth - 1)}px`;
    if (pages === null) {
      const expanded = view.expanded(node);
      row.className = `row header level-${tree.level(node)}`;
      row.setAttribute('aria-expanded', String(expanded));
      row.dataset.expanded = String(expanded);
      row.tabIndex = -1;
      const cell = document.createElement('span');
      cell.setAttribute('role', 'gridcell');
      cell.innerHTML = `<span class="toggle" aria-hidden="true">${expanded ? '▾' : '▸'}</span>`;
      cell.append(label(node));
      row.append(cell);
      return row;
    }
    row.className = 'row pages';
    for (const page of pages) {
      const tile = document.createElement('div');
      const number = pageNumber(page);
      tile.className = 'tile';
      tile.setAttribute('role', 'gridcell');
      tile.setAttribute('aria-label', `Page ${grouped(number)}`);
      tile.tabIndex = -1;
      tile.dataset.node = String(page);
      tile.dataset.page = String(number);
      tile.textContent = String(number);
      row.append(tile);
    }
    return row;
  }

  // The one element of the grid in the tab order (roving focus): the
  // focused node's, or the first row's when the focus left the screen. It
  // takes the DOM focus when the grid had it.
  function rove(hadFocus) {
    let active = state.focus === null ? null : grid.querySelector(`[data-node="${state.focus}"][tabindex]`);
    if (!active) {
      active = grid.querySelector('[tabindex]');
      state.focus = active ? Number(active.dataset.node) : null;
    }
    if (!active) return;
    active.tabIndex = 0;
    active.classList.add('focused');
    if (hadFocus && document.activeElement !== active) active.focus({ preventScroll: true });
  }

  function render() {
    const hadFocus = grid.contains(document.activeElement);
    const rows = screenRows();
    grid.replaceChildren(...rows.map(rowElement));
    rove(hadFocus);
    const pos = state.top === null ? 0 : tree.posFromNode(view, state.top, 0, RANGE);
    const track = scrollbar.clientHeight - thumb.offsetHeight;
    thumb.style.top = `${Math.round((pos / RANGE) * track)}px`;
    // The page the user is at: the focused one, else the first on screen.
    const at = state.focus !== null && tree.level(state.focus) === 0 ? state.focus
      : rows.find((r) => r.pages)?.pages[0];
    const total = grouped(pageCount);
    status.textContent = at ? `page ${grouped(pageNumber(at))} of ${total}` : `${total} pages`;
  }

  // ---- Layout ----

  function layout() {
    // A level's indent and a tile's width come from the style sheet.
    const style = getComputedStyle(grid);
    const tile = parseFloat(style.getPropertyValue('--tile')) || 70;
    state.indent = parseFloat(style.getPropertyValue('--indent')) || 20;
    const padding = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
    const room = grid.clientWidth - padding - state.indent * (levels - 1);
    const width = Math.max(1, Math.floor(room / tile));
    if (width !== view.pagesPerRow) {
      view.pagesPerRow = width;
      if (state.top !== null) state.top = rowOf(state.top);
    }
    state.rowsShown = Math.max(1, Math.floor((grid.clientHeight - 8) / 40));
    render();
  }

  // ---- Moving ----

  function stepRows(from, count) {
    let row = from;
    for (let i = 0; i < Math.abs(count); i++) {
      const next = count > 0 ? tree.nextRow(view, row) : tree.prevRow(view, row);
      if (next === null) break;
      row = next;
    }
    return row;
  }

  function scrollRows(count) {
    if (state.top === null) return;
    state.top = stepRows(state.top, count);
    render();
  }

  // A screen on: the top and the focus move by a screen's rows.
  function page(forward) {
    if (state.top === null) return;
    const count = (forward ? 1 : -1) * Math.max(1, state.rowsShown - 1);
    const focusRow = state.focus === null ? null : rowOf(state.focus);
    state.top = stepRows(state.top, count);
    state.focus = focusRow === null ? null : stepRows(focusRow, count);
    render();
  }

  // Scrolls so that node's row is on screen, `ahead` rows below the top.
  function reveal(node, ahead = 0) {
    const row = rowOf(node);
    if (screenRows().some((r) => r.node === row)) return;
    state.top = stepRows(row, -ahead);
  }

  function toggle(node) {
    view.toggle(node);
    state.top = shownAncestor(state.top);
    render();
  }

  /** Expands the sections above page k (1-based), scrolls there and focuses
   * it; null when there is no such page. */
  function goToPage(k) {
    if (!Number.isSafeInteger(k) || k < 1 || k > pageCount) return null;
    const page = tree.find(1, k - 1, 0);
    for (let a = tree.parent(page); a !== null && a !== 1; a = tree.parent(a)) view.expand(a);
    state.focus = page;
    state.top = stepRows(rowOf(page), -Math.min(2, state.rowsShown - 1)); // two rows above it for context
    render();
    return page;
  }

  // The first or last row of the document, focused.
  function toEnd(last) {
    const row = last ? tree.nodeFromPos(view, 0, RANGE, RANGE) : tree.nextRow(view, 1);
    if (row === null) return;
    state.focus = row;
    state.top = last ? stepRows(row, 1 - state.rowsShown) : row;
    render();
  }

  // Down and up keep the column where the next row has one.
  function stepRow(forward) {
    const from = state.focus ?? state.top;
    if (from === null) return;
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

  // Right and left step along a row of pages; on a header they open and
  // close it, or go to its first child and back to the parent, as trees do.
  function stepColumn(forward) {
    const from = state.focus ?? state.top;
    if (from === null) return;
    if (tree.level(from) !== 0) {
      const open = view.expanded(from);
      if (forward !== open) return toggle(from);
      const to = forward ? tree.nextRow(view, from) : tree.parent(from);
      if (to === null || to === 1) return;
      state.focus = to;
      reveal(to, forward ? state.rowsShown - 1 : 0);
      return render();
    }
    const beside = forward ? tree.nextCol(view, from) : tree.prevCol(view, from);
    if (beside !== null) {
      state.focus = beside;
      render();
    } else if (!forward && tree.count(from, -1) === 0) {
      state.focus = tree.parent(from); // the first page's left: its section
      reveal(state.focus);
      render();
    }
  }

  const keys = {
    ArrowDown: () => stepRow(true),
    ArrowUp: () => stepRow(false),
    ArrowRight: () => stepColumn(true),
    ArrowLeft: () => stepColumn(false),
    PageDown: () => page(true),
    PageUp: () => page(false),
    ' ': (event) => page(!event.shiftKey),
    Home: () => toEnd(false),
    End: () => toEnd(true),
    Enter: () => state.focus !== null && tree.level(state.focus) !== 0 && toggle(state.focus),
  };

  grid.addEventListener('keydown', guarded((event) => {
    const action = keys[event.key];
    if (!action) return;
    event.preventDefault();
    action(event);
  }));

  grid.addEventListener('click', guarded((event) => {
    const target = event.target.closest('[data-node][tabindex]');
    if (!target) return;
    const node = Number(target.dataset.node);
    state.focus = node;
    if (target.classList.contains('header')) toggle(node);
    else render();
    grid.querySelector('[tabindex="0"]')?.focus({ preventScroll: true });
  }));

  // The wheel scrolls over the grid and over the scroll bar alike.
  document.querySelector('main').addEventListener('wheel', guarded((event) => {
    event.preventDefault();
    scrollRows(Math.sign(event.deltaY) * 3);
  }), { passive: false });

  // The thumb's place is a range position; the row there is the new top.
  function scrollToFraction(fraction) {
    const pos = Math.round(Math.min(1, Math.max(0, fraction)) * RANGE);
    state.top = tree.nodeFromPos(view, 0, RANGE, pos) ?? state.top;
    render();
  }

  scrollbar.addEventListener('pointerdown', guarded((event) => {
    const rect = scrollbar.getBoundingClientRect();
    const track = rect.height - thumb.offsetHeight;
    const move = guarded((e) => scrollToFraction((e.clientY - rect.top - thumb.offsetHeight / 2) / track));
    move(event);
    scrollbar.setPointerCapture(event.pointerId);
    scrollbar.addEventListener('pointermove', move);
    scrollbar.addEventListener('pointerup', () => scrollbar.removeEventListener('pointermove', move), { once: true });
  }));

  document.getElementById('goto').addEventListener('submit', guarded((event) => {
    event.preventDefault();
    const text = document.getElementById('goto-page').value.trim();
    if (goToPage(/^\d+$/.test(text) ? Number(text) : NaN) !== null) {
      clearError();
      grid.querySelector('[tabindex="0"]')?.focus({ preventScroll: true });
    } else {
      showError(`There is no page "${text}": pages run from 1 to ${grouped(pageCount)}.`);
    }
  }));

  new ResizeObserver(guarded(layout)).observe(grid);

  // ---- Measurement (read by the browser test) ----

  /** Mean milliseconds per frame at random places of the scroll range:
   * computing the rows of one screen, or, with dom, rendering them too. */
  function measureFrames(frames = 2000, dom = false) {
    const saved = state.top;
    let seed = 12345;
    let tiles = 0;
    const begun = performance.now();
    for (let i = 0; i < frames; i++) {
      seed = (seed * 1103515245 + 12345) >>> 0;
      state.top = tree.nodeFromPos(view, 0, RANGE, seed % RANGE);
      if (dom) render();
      else for (const row of screenRows()) tiles += row.pages ? row.pages.length : 1;
    }
    const ms = (performance.now() - begun) / frames;
    state.top = saved;
    render();
    return { msPerFrame: ms, rowsPerFrame: state.rowsShown, pagesPerRow: view.pagesPerRow, tiles };
  }

  layout();
  grid.querySelector('[tabindex="0"]')?.focus({ preventScroll: true });
  return { wv, tree, view, RANGE, shape, state, timings, goToPage, rowOf, screenRows, measureFrames, pageCount };
}

try {
  const wv = await loadWvtreen();
  const shape = parseShape(new URLSearchParams(location.search).get('shape') ?? DEFAULT_SHAPE, wv.viewLimit);
  window.wvDemo = start(wv, shape);
  document.body.dataset.ready = 'true';
} catch (error) {
  console.error(error);
  status.textContent = 'not loaded';
  showError(error instanceof Error ? error.message : String(error));
  document.body.dataset.ready = 'error';
}
