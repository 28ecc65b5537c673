// A tree handle: every call is one call of the C interface; a failing status
// becomes a WvtreenError, and the end of a walk (PATH) becomes null.
import { Core, INFO_SLOT, u32, within } from './core.js';
import { installDispose } from './disposable.js';
import { Status } from './errors.js';
import type { LevelStepFn, StepFn } from './module.js';
import { View } from './view.js';

/** One display row of screen(): a branch (pages null) or a row of pages. */
export interface ScreenRow {
  node: number;
  pages: number[] | null;
}

/** What info() reports of a node. */
export interface NodeInfo {
  level: number;
  /** Record flags OR the view's byte for the node. */
  flags: number;
  /** A branch's children; 0 for a page. */
  childCount: number;
  /** A page's cached slot as stored; 0 for a branch. */
  slot: number;
}

// Scratch slots (4 bytes each) of the out-arguments.
const OUT = 0;
const BUFFER = 4; // a ZoDeepBuffer: bytes, size, capacity
const TEXT_START = 256;
const TEXT_LIMIT = 1 << 20;
const SCREEN_WORDS_MAX = 1 << 24;
const I32_MIN = -0x80000000;
const I32_MAX = 0x7fffffff;

// The shim's display steps (wvWebViewStep's kind).
const enum ViewStep {
  NextRow,
  PrevRow,
  NextCol,
  PrevCol,
  NextVisiblePeer,
  PrevVisiblePeer,
}

// The shim's batch walks (wvWebWalk's kind).
const enum Walk {
  Preorder,
  Pages,
  Rows,
}
// Nodes a walk reads at first, doubling to the last size: a loop that stops
// early reads few more than it takes.
const WALK_FIRST_BATCH = 16;
const WALK_LAST_BATCH = 1024;

const registry = new FinalizationRegistry<{ core: Core; ptr: number }>(({ core, ptr }) =>
  core.m._ZoTreeDone(ptr),
);

const NO_NODES = new Uint32Array(0);

/** A walk's iterator: the nodes read in batches by fill, given one by one.
 * A plain iterator rather than a generator: far cheaper per node. */
class NodeWalk implements IterableIterator<number> {
  readonly #core: Core;
  readonly #fill: NodeWalkFill;
  readonly #stamp: () => number;
  #first: number | null;
  #last: number;
  #nodes: Uint32Array = NO_NODES;
  #at = 0;
  #read = -1; // the stamp when #nodes were read
  #room = WALK_FIRST_BATCH;
  #status = 0; // the status the last batch ended with
  #done = false;

  constructor(core: Core, fill: NodeWalkFill, stamp: () => number, from: number, first: number | null) {
    this.#core = core;
    this.#fill = fill;
    this.#stamp = stamp;
    this.#last = from;
    this.#first = first;
  }

  next(): IteratorResult<number, undefined> {
    if (this.#first !== null) {
      const node = this.#first;
      this.#first = null;
      return { value: node, done: false };
    }
    for (;;) {
      if (this.#done) return { value: undefined, done: true };
      if (this.#read !== this.#stamp()) {
        this.#read = -1; // edited since: read on from the last node given
      } else if (this.#at < this.#nodes.length) {
        const node = this.#nodes[this.#at++];
        this.#last = node;
        return { value: node, done: false };
      } else if (this.#status !== 0) {
        this.#done = true;
        if (this.#status !== Status.PATH) this.#core.check(this.#status);
        continue;
      }
      [this.#nodes, this.#status] = this.#fill(this.#last, this.#room);
      this.#at = 0;
      this.#read = this.#stamp();
      this.#room = Math.min(this.#room * 2, WALK_LAST_BATCH);
    }
  }

  return(): IteratorResult<number, undefined> {
    this.#done = true;
    return { value: undefined, done: true };
  }

  [Symbol.iterator](): this {
    return this;
  }
}

type NodeWalkFill = (after: number, room: number) => [Uint32Array, number];

export class Tree {
  /** @internal */
  readonly core: Core;
  #ptr: number;

  /** @internal Use Wvtreen.createTree or Wvtreen.restore. */
  constructor(core: Core, ptr: number) {
    this.core = core;
    this.#ptr = ptr;
    registry.register(this, { core, ptr }, this);
  }

  // Moves on every edit: a walk in progress then reads its batch afresh.
  #edits = 0;

  /** The tree's address for a call that may change it. */
  get #edited(): number {
    this.#edits++;
    return this.#tree;
  }

  get #tree(): number {
    if (this.#ptr === 0) throw this.core.error(Status.PARAM, 'the tree was disposed');
    return this.#ptr;
  }

  #node(value: unknown, name = 'node'): number {
    return u32(this.core, value, name);
  }

  #view(view: View): number {
    if (!(view instanceof View) || view.core !== this.core) {
      throw this.core.error(Status.PARAM, 'view must be a View of the same module');
    }
    return view.ptr;
  }

  /** The out-argument after status, null at the end of a walk or for 0. */
  #found(status: number): number | null {
    if (status === Status.PATH) return null;
    this.core.check(status);
    const node = this.core.out(OUT);
    return node === 0 ? null : node;
  }

  #value(status: number): number {
    this.core.check(status);
    return this.core.out(OUT);
  }

  // ---- Nodes and editing ----

  /** A new node of any level in no child list; place it with add or insert. */
  newNode(level: number): number {
    return this.#value(this.core.m._wvWebNodeNew(this.#edited, within(this.core, level, 0, 255, 'level'), this.core.slot(OUT)));
  }

  /** Places node right after ref in pre-order; returns the first branch
   * made on the way, else node. */
  add(ref: number, node: number): number {
    const m = this.core.m;
    return this.#value(m._ZoTreeNodeAdd(this.#edited, this.#node(ref, 'ref'), this.#node(node), this.core.slot(OUT)));
  }

  /** add(position, node), returning the position to insert after next. */
  insert(position: number, node: number): number {
    this.core.setOut(this.#node(position, 'position'), OUT);
    return this.#value(this.core.m._ZoTreeInsert(this.#edited, this.core.slot(OUT), this.#node(node)));
  }

  /** Moves up to count peers from src right after dest; returns the number moved. */
  move(dest: number, src: number, count = 1): number {
    const m = this.core.m;
    const moved = m._ZoTreeNodeMoveEx(this.#edited, this.#node(dest, 'dest'), this.#node(src, 'src'), u32(this.core, count, 'count'));
    if (moved < 0) this.core.check(moved);
    return moved;
  }

  /** Hands node's children to its previous peer, then removes node. */
  extract(node: number): void {
    this.core.check(this.core.m._ZoTreeNodeExtract(this.#edited, this.#node(node)));
  }

  /** Removes up to count peers from node; returns the number removed. */
  delete(node: number, count = 1): number {
    const removed = this.core.m._ZoTreeNodeDelete(this.#edited, this.#node(node), u32(this.core, count, 'count'));
    if (removed < 0) this.core.check(removed);
    return removed;
  }

  /** Removes an empty branch, and its parents while they become empty. */
  deleteIfBarren(node: number): void {
    this.core.check(this.core.m._ZoTreeNodeDelIfBarren(this.#edited, this.#node(node)));
  }

  /** delete, extract and deleteIfBarren by the C++ layer's names. */
  removePeers(node: number, count = 1): number {
    return this.delete(node, count);
  }
  mergeIntoPreviousPeer(node: number): void {
    this.extract(node);
  }
  eraseIfBarren(node: number): void {
    this.deleteIfBarren(node);
  }

  // ---- Reading ----

  level(node: number): number {
    this.core.check(this.core.m._ZoTreeGetLevel(this.#tree, this.#node(node), this.core.slot(OUT)));
    return this.core.m.HEAPU8[this.core.slot(OUT)];
  }

  info(node: number, view?: View): NodeInfo {
    const core = this.core;
    const layout = core.infoLayout;
    const at = core.slot(INFO_SLOT);
    const viewPtr = view === undefined ? 0 : this.#view(view);
    core.check(core.m._wvWebGetInfo(this.#tree, viewPtr, this.#node(node), at, layout.size));
    const bytes = core.m.HEAPU8;
    const words = core.m.HEAPU32;
    return {
      level: bytes[at + layout.level],
      flags: bytes[at + layout.flags],
      childCount: words[(at + layout.childCount) >>> 2],
      slot: words[(at + layout.slot) >>> 2],
    };
  }

  /** Nodes of node's level before it within its ancestor of `level`
   * (>= 0), or `-level` levels up (< 0; -1 gives its slot). */
  count(node: number, level: number): number {
    const lv = within(this.core, level, I32_MIN, I32_MAX, 'level');
    return this.#value(this.core.m._ZoTreeNodeCount(this.#tree, this.#node(node), lv, this.core.slot(OUT)));
  }

  /** Nodes of `level` in node's sub-tree (1 for its own level). */
  total(node: number, level: number): number {
    const lv = within(this.core, level, I32_MIN, I32_MAX, 'level');
    return this.#value(this.core.m._ZoTreeTotalCounts(this.#tree, this.#node(node), lv, this.core.slot(OUT)));
  }

  /** The node of `level` at 0-based position k below top, or null. */
  find(top: number, k: number, level: number): number | null {
    const m = this.core.m;
    const lv = within(this.core, level, 0, 255, 'level');
    return this.#found(m._ZoTreeFindNode(this.#tree, this.#node(top, 'top'), u32(this.core, k, 'k'), lv, this.core.slot(OUT)));
  }

  // ---- Steps: each gives a node, or null at the end of the walk ----

  #step(fn: StepFn, node: number, top: number): number | null {
    return this.#found(fn(this.#tree, this.#node(top, 'top'), this.#node(node), this.core.slot(OUT)));
  }

  #viewStep(kind: ViewStep, view: View, node: number, top: number): number | null {
    const m = this.core.m;
    return this.#found(m._wvWebViewStep(this.#tree, this.#node(top, 'top'), this.#view(view), kind, this.#node(node),
      this.core.slot(OUT)));
  }

  parent(node: number, top = 1): number | null {
    return this.#step(this.core.m._ZoTreeParentEx, node, top);
  }
  next(node: number, top = 1): number | null {
    return this.#step(this.core.m._ZoTreeNextEx, node, top);
  }
  prev(node: number, top = 1): number | null {
    return this.#step(this.core.m._ZoTreePrevEx, node, top);
  }
  nextPeer(node: number, top = 1): number | null {
    return this.#step(this.core.m._ZoTreeNextPeerEx, node, top);
  }
  prevPeer(node: number, top = 1): number | null {
    return this.#step(this.core.m._ZoTreePrevPeerEx, node, top);
  }
  nextPage(node: number, top = 1): number | null {
    return this.#step(this.core.m._ZoTreeNextPageEx, node, top);
  }
  prevPage(node: number, top = 1): number | null {
    return this.#step(this.core.m._ZoTreePrevPageEx, node, top);
  }

  /** The next node of `level` (node's own by default) in pre-order. */
  nextInLevel(node: number, level?: number, top = 1): number | null {
    return this.#levelStep(this.core.m._ZoTreeNextInLevelEx, node, level, top);
  }
  prevInLevel(node: number, level?: number, top = 1): number | null {
    return this.#levelStep(this.core.m._ZoTreePrevInLevelEx, node, level, top);
  }

  #levelStep(fn: LevelStepFn, node: number, level: number | undefined, top: number): number | null {
    const lv = level === undefined ? this.level(node) : within(this.core, level, 0, 255, 'level');
    return this.#found(fn(this.#tree, this.#node(top, 'top'), this.#node(node), lv, this.core.slot(OUT)));
  }

  nextVisiblePeer(view: View, node: number, top = 1): number | null {
    return this.#viewStep(ViewStep.NextVisiblePeer, view, node, top);
  }
  prevVisiblePeer(view: View, node: number, top = 1): number | null {
    return this.#viewStep(ViewStep.PrevVisiblePeer, view, node, top);
  }
  /** The next display row: a shown branch, or the first page of a row. */
  nextRow(view: View, node: number, top = 1): number | null {
    return this.#viewStep(ViewStep.NextRow, view, node, top);
  }
  prevRow(view: View, node: number, top = 1): number | null {
    return this.#viewStep(ViewStep.PrevRow, view, node, top);
  }
  /** The page beside node in its row, null at the row's end. */
  nextCol(view: View, node: number, top = 1): number | null {
    return this.#viewStep(ViewStep.NextCol, view, node, top);
  }
  prevCol(view: View, node: number, top = 1): number | null {
    return this.#viewStep(ViewStep.PrevCol, view, node, top);
  }

  // ---- Walks ----
  // Each reads its nodes in batches, one call into the module for many
  // steps, and gives the nodes the single steps would: an edit of the tree,
  // or a change of the view, between two nodes makes it read on afresh
  // from the last node given.

  /** A walk of kind from `from` within top, `first` (when not null) given
   * before it. */
  #walk(kind: Walk, from: number, top: number, view: View | undefined, first: number | null): NodeWalk {
    const core = this.core;
    const fill = (after: number, room: number): [Uint32Array, number] => {
      const out = core.words(room);
      const status = core.m._wvWebWalk(this.#tree, top, view === undefined ? 0 : this.#view(view), kind, after, out,
        room, core.slot(OUT));
      return [core.m.HEAPU32.slice(out >>> 2, (out >>> 2) + core.out(OUT)), status];
    };
    // The tree's edits and the view's changes only grow: their sum moves
    // whenever either does.
    const stamp = view === undefined ? () => this.#edits : () => this.#edits + view.changes;
    return new NodeWalk(core, fill, stamp, from, first);
  }

  /** top and its sub-tree in pre-order. */
  preorder(top = 1): IterableIterator<number> {
    return this.#walk(Walk.Preorder, this.#node(top, 'top'), top, undefined, top);
  }

  /** The pages of top's sub-tree in order. */
  pages(top = 1): IterableIterator<number> {
    if (this.level(top) === 0) return [top][Symbol.iterator]();
    return this.#walk(Walk.Pages, top, top, undefined, null);
  }

  /** The display rows of top's sub-tree: shown branches and the first page
   * of each row of pages, from top itself when its level is shown. */
  rows(view: View, top = 1): IterableIterator<number> {
    this.#view(view);
    return this.#walk(Walk.Rows, top, top, view, view.shows(this.level(top)) ? top : null);
  }

  /** Up to count display rows from first (included), each with its pages,
   * in one call into the module: what a virtualized display draws. */
  screen(view: View, first: number, count: number, top = 1): ScreenRow[] {
    const core = this.core;
    const rows = u32(core, count, 'count');
    const capacity = rows * (2 + view.pagesPerRow);
    if (capacity > SCREEN_WORDS_MAX) throw core.error(Status.PARAM, `count ${rows} asks for too many rows at once`);
    const words = core.words(capacity);
    core.check(core.m._wvWebScreen(this.#tree, this.#node(top, 'top'), this.#view(view), this.#node(first, 'first'),
      rows, words, capacity, core.slot(OUT)));
    const used = core.out(OUT);
    const heap = core.m.HEAPU32;
    const result: ScreenRow[] = [];
    for (let at = words >>> 2, end = at + used; at < end;) {
      const node = heap[at];
      const n = heap[at + 1];
      let pages: number[] | null = null;
      if (n !== 0) {
        // A plain loop: far cheaper than a subarray and Array.from per row.
        pages = new Array<number>(n);
        for (let i = 0; i < n; i++) pages[i] = heap[at + 2 + i];
      }
      result.push({ node, pages });
      at += 2 + n;
    }
    return result;
  }

  // ---- Range positions ----

  /** node's value in the range [low, high] given to top. */
  posFromNode(view: View, node: number, low: number, high: number, top = 1): number {
    const m = this.core.m;
    const status = m._wvWebPosFromNode(this.#tree, this.#node(top, 'top'), this.#view(view), this.#node(node),
      u32(this.core, low, 'low'), u32(this.core, high, 'high'), this.core.slot(OUT));
    return this.#value(status);
  }

  /** The shown node at value pos of [low, high] given to top, or null. */
  nodeFromPos(view: View, low: number, high: number, pos: number, top = 1): number | null {
    const m = this.core.m;
    const status = m._wvWebNodeFromPos(this.#tree, this.#node(top, 'top'), this.#view(view),
      u32(this.core, low, 'low'), u32(this.core, high, 'high'), u32(this.core, pos, 'pos'), this.core.slot(OUT));
    return this.#found(status);
  }

  /** posFromNode in the C++ layer's order and name. */
  positionOf(node: number, view: View, low: number, high: number, top = 1): number {
    return this.posFromNode(view, node, low, high, top);
  }

  /** nodeFromPos in the C++ layer's order and name. */
  nodeAt(position: number, view: View, low: number, high: number, top = 1): number | null {
    return this.nodeFromPos(view, low, high, position, top);
  }

  // ---- Streams and text ----

  /** node's branch down to depth levels (0: all) as saved bytes. */
  save(node = 1, depth = 0): Uint8Array {
    const core = this.core;
    const buffer = core.slot(BUFFER);
    for (let i = 0; i < 3; i++) core.setOut(0, BUFFER + i);
    const status = core.m._wvWebSave(this.#tree, this.#node(node), u32(core, depth, 'depth'), buffer);
    const bytes = core.out(BUFFER);
    const size = core.out(BUFFER + 1);
    const copy = status === 0 ? core.m.HEAPU8.slice(bytes, bytes + size) : new Uint8Array(0);
    core.m._wvWebBufferFree(buffer);
    core.check(status);
    return copy;
  }

  /** Expands a template ("@n", "@N", "@d", "@de", "TreeVersion", "COUNTS") for node. */
  text(node: number, template: string): string {
    if (typeof template !== 'string') throw this.core.error(Status.PARAM, 'template must be a string');
    const core = this.core;
    const templ = core.alloc(new TextEncoder().encode(template + '\0'));
    try {
      for (let size = TEXT_START; ; size *= 2) {
        const output = core.m._malloc(size);
        if (output === 0) throw core.error(Status.NOMEM);
        try {
          core.check(core.m._ZoTreeStringEx(this.#tree, this.#node(node), output, size, templ, 0, 0));
          const written = core.m.HEAPU8.subarray(output, output + size);
          const end = written.indexOf(0);
          const length = end < 0 ? size - 1 : end;
          // A text that filled the buffer may have been cut: try a larger one.
          if (length < size - 1 || size >= TEXT_LIMIT) return new TextDecoder().decode(written.subarray(0, length));
        } finally {
          core.m._free(output);
        }
      }
    } finally {
      core.m._free(templ);
    }
  }

  /** Destroys the tree; later calls throw. Safe to repeat. */
  dispose(): void {
    if (this.#ptr === 0) return;
    registry.unregister(this);
    this.core.m._ZoTreeDone(this.#ptr);
    this.#ptr = 0;
  }

  get disposed(): boolean {
    return this.#ptr === 0;
  }
}

// `using tree = ...` where the runtime has Symbol.dispose.
export interface Tree {
  [Symbol.dispose](): void;
}
installDispose(Tree);
