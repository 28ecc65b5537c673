// What a web developer writes for a collapsible outline of pages, written
// well: nested JavaScript objects, the visible rows flattened into arrays
// rebuilt by one walk on each collapse or expand, and go to page by a
// binary search over the cumulative page counts. The comparison for the
// library in compare.mjs; its answers are checked against the library's in
// test/peer.test.mjs.

/** A document of nested objects: branches { level, parent, index,
 * children, first, pageCount, expanded, row } and pages { parent, index }.
 * first is the number of pages before the branch in document order. */
export class PeerDocument {
  /** shape: counts top down, as the demo's (the last is pages a section). */
  constructor(shape, pagesPerRow) {
    this.levels = shape.length;
    this.pagesPerRow = pagesPerRow;
    let pages = 0;
    const make = (parent, depth, index) => {
      const level = this.levels - depth;
      if (level === 0) return { parent, index };
      const node = { level, parent, index, children: [], first: pages, pageCount: 0, expanded: true, row: -1 };
      for (let i = 0; i < shape[depth]; i++) node.children.push(make(node, depth + 1, i));
      if (level === 1) pages += node.children.length;
      node.pageCount = pages - node.first;
      return node;
    };
    this.root = make(null, 0, 0);
    // The visible rows: rowNode[i] is a header's branch, or the section of a
    // row of pages starting at page slot rowSlot[i] (-1 for a header).
    this.rowNode = [];
    this.rowSlot = [];
    this.rebuild();
  }

  get pageCount() {
    return this.root.pageCount;
  }

  /** One walk over the expanded branches: every visible row in order. */
  rebuild() {
    const rowNode = this.rowNode;
    const rowSlot = this.rowSlot;
    rowNode.length = 0;
    rowSlot.length = 0;
    const width = this.pagesPerRow;
    const walk = (branch) => {
      for (const child of branch.children) {
        child.row = rowNode.length;
        rowNode.push(child);
        rowSlot.push(-1);
        if (!child.expanded) continue;
        if (child.level === 1) {
          for (let slot = 0; slot < child.children.length; slot += width) {
            rowNode.push(child);
            rowSlot.push(slot);
          }
        } else {
          walk(child);
        }
      }
    };
    walk(this.root);
  }

  setExpanded(branch, on) {
    if (branch.expanded === on) return;
    branch.expanded = on;
    this.rebuild();
  }

  /** The page numbered k (0-based): a binary search over the children's
   * cumulative counts at each level. */
  page(k) {
    if (!(k >= 0 && k < this.pageCount)) return null;
    let branch = this.root;
    while (branch.level > 1) {
      const children = branch.children;
      let low = 0;
      let high = children.length - 1;
      while (low < high) {
        const mid = (low + high + 1) >>> 1;
        if (children[mid].first <= k) low = mid;
        else high = mid - 1;
      }
      branch = children[low];
    }
    return branch.children[k - branch.first];
  }

  /** The row index where node shows: its own, or its highest collapsed
   * ancestor's. */
  rowOf(node) {
    let shown = node;
    for (let a = node.parent; a !== this.root; a = a.parent) if (!a.expanded) shown = a;
    if (shown !== node || node.level !== undefined) return shown.row;
    return node.parent.row + 1 + Math.floor(node.index / this.pagesPerRow);
  }

  /** Opens the branches above page k, and gives its row index. */
  goToPage(k) {
    const page = this.page(k);
    let opened = false;
    for (let a = page.parent; a !== this.root; a = a.parent) {
      if (!a.expanded) a.expanded = opened = true;
    }
    if (opened) this.rebuild();
    return this.rowOf(page);
  }

  /** The node a row stands for: a header's branch, a row's first page. */
  nodeAtRow(i) {
    const slot = this.rowSlot[i];
    return slot < 0 ? this.rowNode[i] : this.rowNode[i].children[slot];
  }

  /** Up to count rows from row i, as the library's screen gives them. */
  screen(i, count) {
    const rows = [];
    for (let r = i; r < i + count && r < this.rowNode.length; r++) {
      const slot = this.rowSlot[r];
      const node = this.rowNode[r];
      rows.push(slot < 0 ? { node, pages: null } : { node: node.children[slot], pages: node.children.slice(slot, slot + this.pagesPerRow) });
    }
    return rows;
  }

  /** The 0-based page number of a page. */
  pageNumber(page) {
    return page.parent.first + page.index;
  }
}
