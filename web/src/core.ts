// The emscripten module and the plumbing every wrapper shares: loading,
// scratch memory for out-arguments, argument checks and status texts.
import createWvtreenCore from './wvtreen_core.mjs';
import { Status, WvtreenError, WvtreenLoadError } from './errors.js';
import type { CoreModule } from './module.js';

/** How loadWvtreen finds the module and where its messages go. */
export interface LoadOptions {
  /** The module's bytes; else read from `wasmUrl`. */
  wasmBinary?: ArrayBuffer | Uint8Array;
  /** Where wvtreen_core.wasm is (a string is resolved against this file);
   * by default beside this file, where bundlers find it too. */
  wasmUrl?: string | { readonly href: string };
  /** Receives the library's messages (such as a bad node's); none by default. */
  onMessage?: (text: string) => void;
  /** @deprecated The former name of `onMessage`. */
  printErr?: (text: string) => void;
}

/** Where ZoTreeNodeInfo's fields lie, as the module's C compiler laid them
 * out (byte offsets; level and flags are bytes, the others 32-bit words). */
export interface InfoLayout {
  size: number;
  level: number;
  flags: number;
  childCount: number;
  slot: number;
}

const SCRATCH_BYTES = 64;
/** The scratch slot (4 bytes each) where info() has ZoTreeNodeInfo written. */
export const INFO_SLOT = 8;
const U32_MAX = 0xffffffff;
const WASM_MAGIC = [0x00, 0x61, 0x73, 0x6d];

/** One loaded module: its exports and a scratch block for out-arguments. */
export class Core {
  readonly m: CoreModule;
  readonly scratch: number;
  readonly infoLayout: InfoLayout;

  constructor(m: CoreModule) {
    this.m = m;
    this.scratch = m._malloc(SCRATCH_BYTES);
    if (this.scratch === 0) throw new WvtreenError(Status.NOMEM, this.statusText(Status.NOMEM));
    this.infoLayout = this.#readInfoLayout();
  }

  /** The C layout of ZoTreeNodeInfo, refused unless it fits the scratch
   * block after INFO_SLOT with its words aligned, as info() reads them. */
  #readInfoLayout(): InfoLayout {
    this.m._wvWebNodeInfoLayout(this.scratch);
    const [size, level, flags, childCount, slot] = [0, 1, 2, 3, 4].map((i) => this.out(i));
    const layout = { size, level, flags, childCount, slot };
    const fits = size <= SCRATCH_BYTES - 4 * INFO_SLOT && Math.max(level, flags) < size &&
      Math.max(childCount, slot) + 4 <= size && childCount % 4 === 0 && slot % 4 === 0;
    if (!fits) throw new WvtreenLoadError(Status.INTERNAL, `unexpected ZoTreeNodeInfo layout ${JSON.stringify(layout)}`);
    return layout;
  }

  /** The text of a status, from the library's own table. */
  statusText(status: number): string {
    const size = 256;
    const buffer = this.m._malloc(size);
    if (buffer === 0) return '';
    const length = this.m._wvtreenLoadString(Math.abs(status), buffer, size);
    const text = new TextDecoder().decode(this.m.HEAPU8.subarray(buffer, buffer + Math.max(length, 0)));
    this.m._free(buffer);
    return text;
  }

  error(status: Status, detail?: string): WvtreenError {
    return new WvtreenError(status, this.statusText(status), detail);
  }

  /** Throws for any status but 0; returns it otherwise. */
  check(status: number): number {
    if (status !== 0) throw this.error(status as Status);
    return status;
  }

  /** The 32-bit unsigned word at the scratch slot. */
  out(slot = 0): number {
    return this.m.HEAPU32[(this.scratch >>> 2) + slot];
  }

  setOut(value: number, slot = 0): void {
    this.m.HEAPU32[(this.scratch >>> 2) + slot] = value;
  }

  /** Address of a scratch slot (4 bytes each). */
  slot(slot = 0): number {
    return this.scratch + 4 * slot;
  }

  #block = 0;
  #blockWords = 0;

  /** A block of at least count 32-bit words, kept and reused (grown when
   * too small) for calls that write many words at once. */
  words(count: number): number {
    if (count > this.#blockWords) {
      const ptr = this.m._malloc(4 * count);
      if (ptr === 0) throw this.error(Status.NOMEM);
      if (this.#block !== 0) this.m._free(this.#block);
      this.#block = ptr;
      this.#blockWords = count;
    }
    return this.#block;
  }

  /** Copies bytes into a fresh block; the caller frees it. */
  alloc(bytes: Uint8Array): number {
    const ptr = this.m._malloc(Math.max(bytes.length, 1));
    if (ptr === 0) throw this.error(Status.NOMEM);
    this.m.HEAPU8.set(bytes, ptr);
    return ptr;
  }
}

/** An integer 0..2^32-1, else a PARAM error naming the argument. */
export function u32(core: Core, value: unknown, name: string): number {
  if (typeof value !== 'number' || !Number.isInteger(value) || value < 0 || value > U32_MAX) {
    throw core.error(Status.PARAM, `${name} must be an integer from 0 to ${U32_MAX}, not ${String(value)}`);
  }
  return value;
}

/** An integer in [low, high], else a PARAM error. */
export function within(core: Core, value: unknown, low: number, high: number, name: string): number {
  if (typeof value !== 'number' || !Number.isInteger(value) || value < low || value > high) {
    throw core.error(Status.PARAM, `${name} must be an integer from ${low} to ${high}, not ${String(value)}`);
  }
  return value;
}

function describe(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The module's URL: the literal default is the form bundlers rewrite to
 * the emitted asset, so it must stay as it is. */
function moduleUrl(wasmUrl: LoadOptions['wasmUrl']): URL {
  if (wasmUrl === undefined) return new URL('./wvtreen_core.wasm', import.meta.url);
  return new URL(typeof wasmUrl === 'string' ? wasmUrl : wasmUrl.href, import.meta.url);
}

/** @internal Reads the module's bytes from a URL: fetch in a browser, the
 * file system as well under node (each entry point passes its own). */
export type BinaryReader = (url: URL) => Promise<Uint8Array>;

async function moduleBytes(options: LoadOptions, readBinary: BinaryReader): Promise<Uint8Array> {
  if (options.wasmBinary) return new Uint8Array(options.wasmBinary);
  let url: URL;
  try {
    url = moduleUrl(options.wasmUrl);
  } catch (cause) {
    throw new WvtreenLoadError(Status.PARAM, `wasmUrl is not a URL: ${describe(cause)}`, cause);
  }
  let bytes: Uint8Array;
  try {
    bytes = await readBinary(url);
  } catch (cause) {
    throw new WvtreenLoadError(Status.NOTFOUND, `cannot read the WebAssembly module ${url.href}: ${describe(cause)}`, cause);
  }
  // A dev server answers a file it does not have with its page: say so
  // rather than leave it to the compiler's "expected magic word".
  if (!WASM_MAGIC.every((byte, i) => bytes[i] === byte)) {
    const head = new TextDecoder().decode(bytes.subarray(0, 16)).replace(/\s+/g, ' ');
    throw new WvtreenLoadError(Status.NOTFOUND, `${url.href} is not a WebAssembly module (it starts "${head}"); ` +
      'under a bundler\'s dev server, leave wvtreen out of its dependency pre-bundling');
  }
  return bytes;
}

/** Instantiates the module: the loader's own node path cannot run in an
 * ES module, so the bytes are read here and instantiated directly. */
function instantiate(binary: Uint8Array, onMessage: (text: string) => void): Promise<CoreModule> {
  return new Promise<CoreModule>((resolve, reject) => {
    const settings = {
      print: onMessage,
      printErr: onMessage,
      instantiateWasm(imports: WebAssembly.Imports, receive: (instance: WebAssembly.Instance) => void) {
        WebAssembly.instantiate(binary as BufferSource, imports).then((result) => receive(result.instance), reject);
        return {};
      },
    };
    createWvtreenCore(settings).then(resolve, reject);
  });
}

/** @internal Reads, compiles and starts the module; every failure is a
 * WvtreenLoadError whose cause is the underlying error. */
export async function loadCore(options: LoadOptions, readBinary: BinaryReader): Promise<Core> {
  const onMessage = options.onMessage ?? options.printErr ?? (() => {});
  const binary = await moduleBytes(options, readBinary);
  let m: CoreModule;
  try {
    m = await instantiate(binary, onMessage);
  } catch (cause) {
    throw new WvtreenLoadError(Status.INTERNAL, `the WebAssembly module did not start: ${describe(cause)}`, cause);
  }
  return new Core(m);
}
