// A client compiled with only the ES2022 library (no DOM, no node types, no
// esnext.disposable) and the published declarations checked in full.
import {
  loadWvtreen, Status, WvtreenError, WvtreenLoadError, type LoadOptions, type Tree,
} from '../../dist/index.js';

const options: LoadOptions = { onMessage: (text: string) => void text, wasmUrl: { href: 'file:///x.wasm' } };
const wv = await loadWvtreen(options);
const tree: Tree = wv.createTree();
tree[Symbol.dispose]();

function describe(error: unknown): string {
  if (error instanceof WvtreenLoadError) return `load failed: ${String(error.cause)}`;
  if (!(error instanceof WvtreenError)) return 'other';
  // status is the union of the library's codes: a code it lacks fails.
  const status: Status = error.status;
  // @ts-expect-error -1 is none of the library's codes
  const wrong: Status = -1;
  void wrong;
  return status === Status.PARAM ? 'bad parameter' : error.statusText;
}
void describe;
