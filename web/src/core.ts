// The emscripten module and the plumbing every wrapper shares: loading,
// scratch memory for out-arguments, argument checks and status texts.
import createWvtreenCore from './wvtreen_core.mjs';
import { Status, WvtreenError } from './errors.js';

type Fn = (...args: number[]) => number;

/** The module's exports as the wrappers call them. */
export interface CoreModule {
  HEAPU8: Uint8Array;
  HEAPU32: Uint32Array;
  [name: `_${string}`]: Fn;
}

/** How loadWvtreen finds and reports the module. */
export interface LoadOptions {
  /** The module's bytes; else read from `wasmUrl`. */
  wasmBinary?: ArrayBuffer | Uint8Array;
  /** Where wvtreen_core.wasm is; by default beside this file. */
  wasmUrl?: string | URL;
  /** Receives the library's messages (bad nodes); console.warn by default. */
  printErr?: (text: string) => void;
}

const SCRATCH_BYTES = 64;
const U32_MAX = 0xffffffff;

/** One loaded module: its exports and a scratch block for out-arguments. */
export class Core {
  readonly m: CoreModule;
  readonly scratch: number;

  constructor(m: CoreModule) {
    this.m = m;
    this.scratch = m._malloc(SCRATCH_BYTES);
    if (this.scratch === 0) throw new WvtreenError(Status.NOMEM, this.statusText(Status.NOMEM));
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

  error(status: number, detail?: string): WvtreenError {
    return new WvtreenError(status, this.statusText(status), detail);
  }

  /** Throws for any status but 0; returns it otherwise. */
  check(status: number): number {
    if (status !== 0) throw this.error(status);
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

function isNode(): boolean {
  const p = (globalThis as { process?: { versions?: { node?: string } } }).process;
  return typeof p?.versions?.node === 'string';
}

async function readBinary(url: URL): Promise<Uint8Array> {
  if (url.protocol === 'file:' && isNode()) {
    const { readFile } = await import('node:fs/promises');
    return new Uint8Array(await readFile(url));
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`cannot load ${url.href}: HTTP ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

/** Instantiates the module: the loader's own node path cannot run in an
 * ES module, so the bytes are read here and instantiated directly. */
export async function loadCore(options: LoadOptions): Promise<Core> {
  const url = new URL(options.wasmUrl ?? './wvtreen_core.wasm', import.meta.url);
  const binary = options.wasmBinary ? new Uint8Array(options.wasmBinary) : await readBinary(url);
  const printErr = options.printErr ?? ((text: string) => console.warn(text));
  const m = await new Promise<CoreModule>((resolve, reject) => {
    const settings = {
      print: (text: string) => console.log(text),
      printErr,
      instantiateWasm(imports: WebAssembly.Imports, receive: (instance: WebAssembly.Instance) => void) {
        WebAssembly.instantiate(binary as BufferSource, imports).then((result) => receive(result.instance), reject);
        return {};
      },
    };
    createWvtreenCore(settings).then((module) => resolve(module as CoreModule), reject);
  });
  return new Core(m);
}
