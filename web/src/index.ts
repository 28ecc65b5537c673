// wvtreen for JavaScript: the C library compiled to WebAssembly, behind a
// thin typed layer. `const wv = await loadWvtreen()` then trees and views.
import { BinaryReader, Core, LoadOptions, loadCore, within } from './core.js';
import { fetchBinary } from './binary_web.js';
import './disposable.js'; // Symbol.dispose for clients whose lib lacks it
import { Status, WvtreenError, WvtreenLoadError } from './errors.js';
import { Tree } from './tree.js';
import { View, ViewOptions } from './view.js';

export { Status, WvtreenError, WvtreenLoadError, Tree, View };
export type { LoadOptions, ViewOptions };
export type { NodeInfo, ScreenRow } from './tree.js';

/** What createTree takes. */
export interface TreeOptions {
  /** The root's level, 1..255 (1 by default: pages hang right below it). */
  rootLevel?: number;
}

/** One loaded module: makes trees and views. */
export class Wvtreen {
  readonly #core: Core;

  /** @internal Use loadWvtreen. */
  constructor(core: Core) {
    this.#core = core;
  }

  /** An empty tree whose root (node 1) has the given level. */
  createTree(options: TreeOptions = {}): Tree {
    const core = this.#core;
    const level = within(core, options.rootLevel ?? 1, 1, 255, 'rootLevel');
    core.check(core.m._wvWebTreeNew(level, core.slot()));
    return new Tree(core, core.out());
  }

  /** A tree holding the records of saved bytes (Tree.save). */
  restore(bytes: Uint8Array): Tree {
    const core = this.#core;
    if (!(bytes instanceof Uint8Array)) throw core.error(Status.PARAM, 'bytes must be a Uint8Array');
    const ptr = core.alloc(bytes);
    try {
      core.check(core.m._wvWebRestore(ptr, bytes.length, core.slot()));
    } finally {
      core.m._free(ptr);
    }
    return new Tree(core, core.out());
  }

  /** A display description for the row, column and range functions. */
  createView(options: ViewOptions): View {
    return new View(this.#core, options);
  }

  /** The library's text of a status ("" for an unknown one). */
  statusText(status: number): string {
    return this.#core.statusText(status);
  }

  /** The largest node index a View accepts, plus one. */
  get viewLimit(): number {
    return this.#core.m._wvWebViewLimit() >>> 0;
  }
}

/** @internal loadWvtreen with the entry point's way of reading files. */
export async function loadWith(options: LoadOptions, readBinary: BinaryReader): Promise<Wvtreen> {
  return new Wvtreen(await loadCore(options, readBinary));
}

/** Loads and instantiates the WebAssembly module; a failure is a
 * WvtreenLoadError. */
export function loadWvtreen(options: LoadOptions = {}): Promise<Wvtreen> {
  return loadWith(options, fetchBinary);
}
