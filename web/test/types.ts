// Compiled with `tsc --noEmit -p test` against the published declarations:
// the API's types as a TypeScript client meets them.
import { loadWvtreen, Status, Tree, View, WvtreenError, WvtreenLoadError, type NodeInfo, type ScreenRow } from '../dist/index.js';
import type { CoreModule } from '../dist/module.js';

const wv = await loadWvtreen({ onMessage: (text: string) => void text });
const tree: Tree = wv.createTree({ rootLevel: 3 });
const view: View = wv.createView({ levelsShown: [0, 1, 2], pagesPerRow: 4 });
const page: number = tree.newNode(0);
const position: number = tree.insert(1, page);
const next: number | null = tree.next(position);
const row: number | null = tree.nextRow(view, page, 1);
const pos: number = tree.posFromNode(view, page, 0, 1000);
const back: number | null = tree.nodeFromPos(view, 0, 1000, pos);
const info: NodeInfo = tree.info(page, view);
const bytes: Uint8Array = tree.save(1, 0);
const rows: number[] = [...tree.rows(view)];
const text: string = tree.text(page, '@n');
view.setExpanded(1, true);
const expanded: boolean = view.isExpanded(1);
view.expand(1);
view.collapse(1);
const toggled: boolean = view.toggle(1) && view.expanded(1) && view.expandedByDefault;
view.show(2, false).showOnly([0, 1]);
const screen: ScreenRow[] = tree.screen(view, 1, 50);
const at: number = tree.positionOf(page, view, 0, 1000);
const found: number | null = tree.nodeAt(at, view, 0, 1000);
{
  using scoped = wv.restore(bytes);
  scoped.level(1);
}
try {
  tree.level(0);
} catch (error) {
  if (error instanceof WvtreenLoadError) console.log(error.cause);
  else if (error instanceof WvtreenError && error.status === Status.PARAM) console.log(error.statusText);
}
// The module's functions are typed one by one: no name outside the list.
declare const m: CoreModule;
const step: number = m._ZoTreeNextEx(0, 1, 2, 0);
// @ts-expect-error a misspelt function
m._ZoTreeNextExx(0, 1, 2, 0);
// @ts-expect-error a step takes four arguments
m._ZoTreeNextEx(0, 1, 2);
// @ts-expect-error nodes are numbers
tree.next('1');
// @ts-expect-error a view is needed for rows
tree.nextRow(page);
// @ts-expect-error createView needs its options
wv.createView();
void [next, row, back, info, rows, text, expanded, step, toggled, screen, found];
tree.dispose();
view[Symbol.dispose]();
