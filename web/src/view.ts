// A display's description: which levels it shows, how many pages stand in a
// row, and which branches are expanded. The view and its flag bytes live in
// the module's memory (web/shim), kept as the C++ layer's wvtreen::view
// keeps them: every tree call that takes the view grows the bytes to the
// tree's highest index first, new bytes holding the default (expanded
// unless told otherwise), so the row steps and the range mapping agree.
import { Core, u32, within } from './core.js';
import { installDispose } from './disposable.js';
import { Status } from './errors.js';

/** What createView takes. */
export interface ViewOptions {
  /** Levels 0..7 the display shows as rows (pages are level 0). */
  levelsShown: readonly number[];
  /** Pages side by side in one row, 1..65535. */
  pagesPerRow: number;
  /** What a branch not yet expanded or collapsed counts as; true when not
   * given. */
  expandedByDefault?: boolean;
}

const registry = new FinalizationRegistry<{ core: Core; ptr: number }>(({ core, ptr }) =>
  core.m._wvWebViewFree(ptr),
);

function levelMask(core: Core, levels: readonly number[]): number {
  if (!Array.isArray(levels)) throw core.error(Status.PARAM, 'levelsShown must be an array of levels 0..7');
  let mask = 0;
  for (const level of levels) mask |= 1 << within(core, level, 0, 7, 'a shown level');
  return mask;
}

export class View {
  /** @internal */
  readonly core: Core;
  #ptr: number;
  #levels: number[];
  #pagesPerRow: number;
  #byDefault: boolean;
  /** @internal Moves on every change of what the view shows: a walk in
   * progress then reads its batch afresh. */
  changes = 0;

  /** @internal Use Wvtreen.createView. */
  constructor(core: Core, options: ViewOptions) {
    this.core = core;
    const mask = levelMask(core, options?.levelsShown);
    const width = within(core, options?.pagesPerRow, 1, 0xffff, 'pagesPerRow');
    const byDefault = options.expandedByDefault ?? true;
    if (typeof byDefault !== 'boolean') throw core.error(Status.PARAM, 'expandedByDefault must be a boolean');
    core.check(core.m._wvWebViewNew(mask, width, byDefault ? 1 : 0, core.slot()));
    this.#ptr = core.out();
    this.#levels = [...new Set(options.levelsShown)].sort((a, b) => a - b);
    this.#pagesPerRow = width;
    this.#byDefault = byDefault;
    registry.register(this, { core, ptr: this.#ptr }, this);
  }

  /** @internal The ZoTreeView's address; throws once disposed. */
  get ptr(): number {
    if (this.#ptr === 0) throw this.core.error(Status.PARAM, 'the view was disposed');
    return this.#ptr;
  }

  get pagesPerRow(): number {
    return this.#pagesPerRow;
  }

  set pagesPerRow(value: number) {
    const width = within(this.core, value, 1, 0xffff, 'pagesPerRow');
    this.core.check(this.core.m._wvWebViewConfigure(this.ptr, levelMask(this.core, this.#levels), width));
    this.#pagesPerRow = width;
    this.changes++;
  }

  get levelsShown(): number[] {
    return [...this.#levels];
  }

  set levelsShown(levels: readonly number[]) {
    const mask = levelMask(this.core, levels);
    this.core.check(this.core.m._wvWebViewConfigure(this.ptr, mask, this.#pagesPerRow));
    this.#levels = [...new Set(levels)].sort((a, b) => a - b);
    this.changes++;
  }

  /** True when the view shows level's nodes as rows. */
  shows(level: number): boolean {
    return Number.isInteger(level) && this.#levels.includes(level);
  }

  /** Shows or hides the nodes of one level, 0..7. */
  show(level: number, on = true): this {
    const others = this.#levels.filter((l) => l !== level);
    this.levelsShown = on ? [...others, level] : others;
    return this;
  }

  /** Shows exactly the levels listed. */
  showOnly(levels: readonly number[]): this {
    this.levelsShown = levels;
    return this;
  }

  /** What a node not yet expanded or collapsed counts as; the branches
   * already set keep their state. */
  get expandedByDefault(): boolean {
    return this.#byDefault;
  }

  set expandedByDefault(on: boolean) {
    this.core.check(this.core.m._wvWebViewSetDefault(this.ptr, on ? 1 : 0));
    this.#byDefault = Boolean(on);
    this.changes++;
  }

  /** Expands a branch (on true, the default) or collapses it. */
  expand(node: number, on = true): void {
    this.core.check(this.core.m._wvWebViewSetExpanded(this.ptr, u32(this.core, node, 'node'), on ? 1 : 0));
    this.changes++;
  }

  collapse(node: number): void {
    this.expand(node, false);
  }

  /** Flips a branch between expanded and collapsed; returns its new state. */
  toggle(node: number): boolean {
    const on = !this.expanded(node);
    this.expand(node, on);
    return on;
  }

  /** True when the branch counts as expanded. */
  expanded(node: number): boolean {
    const result = this.core.m._wvWebViewIsExpanded(this.ptr, u32(this.core, node, 'node'));
    if (result < 0) this.core.check(result);
    return result === 1;
  }

  /** @deprecated The former name of `expand(node, on)`. */
  setExpanded(node: number, on: boolean): void {
    this.expand(node, on);
  }

  /** @deprecated The former name of `expanded(node)`. */
  isExpanded(node: number): boolean {
    return this.expanded(node);
  }

  /** Node indices the view holds flag bytes for; a node past them counts
   * as the default. */
  get capacity(): number {
    return this.core.m._wvWebViewCapacity(this.ptr) >>> 0;
  }

  /** Releases the view's memory; later calls throw. Safe to repeat. */
  dispose(): void {
    if (this.#ptr === 0) return;
    registry.unregister(this);
    this.core.m._wvWebViewFree(this.#ptr);
    this.#ptr = 0;
  }

  get disposed(): boolean {
    return this.#ptr === 0;
  }
}

// `using view = ...` where the runtime has Symbol.dispose.
export interface View {
  [Symbol.dispose](): void;
}
installDispose(View);
