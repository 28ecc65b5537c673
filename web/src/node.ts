// The package under node: the same interface, with the module read from
// the file system. Browsers and bundlers get index.js, which has no node
// built-in in it.
import { readBinary } from './binary_node.js';
import { type LoadOptions, loadWith, type Wvtreen } from './index.js';

export * from './index.js';

/** Loads and instantiates the WebAssembly module; a failure is a
 * WvtreenLoadError. */
export function loadWvtreen(options: LoadOptions = {}): Promise<Wvtreen> {
  return loadWith(options, readBinary);
}
