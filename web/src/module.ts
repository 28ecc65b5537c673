// The emscripten module's exports as this layer calls them: one typed entry
// per C function, so that a misspelt or mistyped call fails to compile.
// Pointers are addresses in the module's memory; statuses are int32.

type Ptr = number;
type Status32 = number;

/** A step of the walk functions: (tree, top, node, out) -> status. */
export type StepFn = (tree: Ptr, top: number, node: number, out: Ptr) => Status32;
/** A step within a level: (tree, top, node, level, out) -> status. */
export type LevelStepFn = (tree: Ptr, top: number, node: number, level: number, out: Ptr) => Status32;

/** The module: its memory and the functions it exports. */
export interface CoreModule {
  HEAPU8: Uint8Array;
  HEAPU32: Uint32Array;

  _malloc(size: number): Ptr;
  _free(ptr: Ptr): void;
  _wvtreenLoadString(status: number, buffer: Ptr, size: number): number;

  // Trees and nodes.
  _wvWebTreeNew(rootLevel: number, out: Ptr): Status32;
  _ZoTreeDone(tree: Ptr): void;
  _wvWebNodeNew(tree: Ptr, level: number, out: Ptr): Status32;
  _ZoTreeNodeAdd(tree: Ptr, ref: number, node: number, out: Ptr): Status32;
  _ZoTreeInsert(tree: Ptr, position: Ptr, node: number): Status32;
  _ZoTreeNodeMoveEx(tree: Ptr, dest: number, src: number, count: number): number;
  _ZoTreeNodeExtract(tree: Ptr, node: number): Status32;
  _ZoTreeNodeDelete(tree: Ptr, node: number, count: number): number;
  _ZoTreeNodeDelIfBarren(tree: Ptr, node: number): Status32;

  // Reading.
  _ZoTreeGetLevel(tree: Ptr, node: number, level: Ptr): Status32;
  _wvWebNodeInfoLayout(out: Ptr): void;
  _ZoTreeNodeCount(tree: Ptr, node: number, level: number, out: Ptr): Status32;
  _ZoTreeTotalCounts(tree: Ptr, node: number, level: number, out: Ptr): Status32;
  _ZoTreeFindNode(tree: Ptr, top: number, k: number, level: number, out: Ptr): Status32;

  // Walks.
  _ZoTreeParentEx: StepFn;
  _ZoTreeNextEx: StepFn;
  _ZoTreePrevEx: StepFn;
  _ZoTreeNextPeerEx: StepFn;
  _ZoTreePrevPeerEx: StepFn;
  _ZoTreeNextPageEx: StepFn;
  _ZoTreePrevPageEx: StepFn;
  _ZoTreeNextInLevelEx: LevelStepFn;
  _ZoTreePrevInLevelEx: LevelStepFn;

  // As a view shows the tree; each fits the view to the tree first.
  /** A display step of kind (ViewStep): (tree, top, view, kind, node, out). */
  _wvWebViewStep(tree: Ptr, top: number, view: Ptr, kind: number, node: number, out: Ptr): Status32;
  _wvWebPosFromNode(tree: Ptr, top: number, view: Ptr, node: number, low: number, high: number, out: Ptr): Status32;
  _wvWebNodeFromPos(tree: Ptr, top: number, view: Ptr, low: number, high: number, pos: number, out: Ptr): Status32;
  _wvWebGetInfo(tree: Ptr, view: Ptr, node: number, info: Ptr, infoSize: number): Status32;
  /** Up to maxRows rows from first, written to words as [node, pages,
   * page...]; the words used go to *used. */
  /** Up to room steps of walk kind (0 pre-order, 1 pages, 2 rows) from node
   * into out; the nodes written go to *filled. */
  _wvWebWalk(tree: Ptr, top: number, view: Ptr, kind: number, node: number, out: Ptr, room: number, filled: Ptr): Status32;
  _wvWebScreen(tree: Ptr, top: number, view: Ptr, first: number, maxRows: number, words: Ptr, capacity: number,
    used: Ptr): Status32;

  // Streams and text.
  _wvWebSave(tree: Ptr, node: number, depth: number, buffer: Ptr): Status32;
  _wvWebBufferFree(buffer: Ptr): void;
  _wvWebRestore(bytes: Ptr, size: number, out: Ptr): Status32;
  _ZoTreeStringEx(tree: Ptr, node: number, output: Ptr, size: number, template: Ptr, reserved1: Ptr,
    reserved2: Ptr): Status32;

  // Views.
  _wvWebViewNew(levelMask: number, pagesPerRow: number, expandedByDefault: number, out: Ptr): Status32;
  _wvWebViewFree(view: Ptr): void;
  _wvWebViewConfigure(view: Ptr, levelMask: number, pagesPerRow: number): Status32;
  _wvWebViewSetDefault(view: Ptr, expanded: number): Status32;
  _wvWebViewFit(view: Ptr, tree: Ptr): Status32;
  _wvWebViewSetExpanded(view: Ptr, node: number, on: number): Status32;
  _wvWebViewIsExpanded(view: Ptr, node: number): number;
  _wvWebViewCapacity(view: Ptr): number;
  _wvWebViewLimit(): number;
}
