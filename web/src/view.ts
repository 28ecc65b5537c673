// A display's description: which levels it shows, how many pages stand in a
// row, and which branches are expanded. The C view and its flag bytes live
// in the module's memory; the bytes grow to cover any node asked about.
import { Core, u32, within } from './core.js';
import { installDispose } from './disposable.js';
import { Status } from './errors.js';

/** What createView takes. */
export interface ViewOptions {
  /** Levels 0..7 the display shows as rows (pages are level 0). */
  levelsShown: readonly number[];
  /** Pages side by side in one row, 1..65535. */
  pagesPerRow: number;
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

  /** @internal Use Wvtreen.createView. */
  constructor(core: Core, options: ViewOptions) {
    this.core = core;
    const mask = levelMask(core, options?.levelsShown);
    const width = within(core, options?.pagesPerRow, 1, 0xffff, 'pagesPerRow');
    core.check(core.m._wvWebViewNew(mask, width, core.slot()));
    this.#ptr = core.out();
    this.#levels = [...new Set(options.levelsShown)].sort((a, b) => a - b);
    this.#pagesPerRow = width;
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
  }

  get levelsShown(): number[] {
    return [...this.#levels];
  }

  set levelsShown(levels: readonly number[]) {
    const mask = levelMask(this.core, levels);
    this.core.check(this.core.m._wvWebViewConfigure(this.ptr, mask, this.#pagesPerRow));
    this.#levels = [...new Set(levels)].sort((a, b) => a - b);
  }

  /** Marks a branch expanded or collapsed. */
  setExpanded(node: number, on: boolean): void {
    this.core.check(this.core.m._wvWebViewSetExpanded(this.ptr, u32(this.core, node, 'node'), on ? 1 : 0));
  }

  /** True when the branch is marked expanded. */
  isExpanded(node: number): boolean {
    const result = this.core.m._wvWebViewIsExpanded(this.ptr, u32(this.core, node, 'node'));
    if (result < 0) this.core.check(result);
    return result === 1;
  }

  /** Node indices the view holds flag bytes for; a node past them counts
   * as collapsed to the range mapping and as expanded to the row steps. */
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
