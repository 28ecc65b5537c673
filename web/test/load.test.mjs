// Loading the module: every failure is a WvtreenLoadError carrying its
// cause, and the library's messages go to onMessage (or the deprecated
// printErr), never to the console by default.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { loadWvtreen as loadInBrowser } from '../dist/index.js';
import { loadWvtreen, Status, WvtreenError, WvtreenLoadError } from '../dist/node.js';

const wasm = readFileSync(new URL('../dist/wvtreen_core.wasm', import.meta.url));

test('load failures: what went wrong, its status, and the underlying error as cause', async () => {
  const cases = [
    ['a missing file', loadWvtreen, { wasmUrl: './no-such.wasm' }, Status.NOTFOUND, /no-such\.wasm/,
      (c) => c?.code === 'ENOENT'],
    ['a page, not a module', loadWvtreen, { wasmUrl: '../package.json' }, Status.NOTFOUND, /not a WebAssembly module .*"\{/,
      (c) => c === undefined],
    ['a cut module', loadWvtreen, { wasmBinary: wasm.subarray(0, 100) }, Status.INTERNAL, /did not start/,
      (c) => c instanceof WebAssembly.CompileError],
    ['no URL', loadWvtreen, { wasmUrl: 'http://[' }, Status.PARAM, /wasmUrl/, (c) => c instanceof TypeError],
    ['a file for the browser entry', loadInBrowser, {}, Status.NOTFOUND, /import 'wvtreen'/, (c) => c instanceof Error],
  ];
  for (const [name, load, options, status, message, isCause] of cases) {
    const error = await load(options).then(() => null, (e) => e);
    assert.ok(error instanceof WvtreenLoadError && error instanceof WvtreenError, `${name}: ${error}`);
    assert.equal(error.status, status, name);
    assert.match(error.message, message, name);
    assert.ok(isCause(error.cause), `${name}: cause ${error.cause}`);
  }
});

test('messages: silent by default, to onMessage, and to printErr as before', async (t) => {
  const consoleCalls = [];
  for (const method of ['log', 'warn', 'error']) t.mock.method(console, method, (...args) => consoleCalls.push(args));
  const badNode = async (options) => {
    const wv = await loadWvtreen(options);
    const tree = wv.createTree();
    assert.throws(() => tree.level(4242), { status: Status.PARAM });
    tree.dispose();
  };
  await badNode({ wasmBinary: wasm });
  assert.deepEqual(consoleCalls, []);
  const [received, legacy] = [[], []];
  await badNode({ wasmBinary: wasm, onMessage: (text) => received.push(text) });
  await badNode({ wasmBinary: wasm, printErr: (text) => legacy.push(text) });
  assert.match(received.join('\n'), /4242/);
  assert.deepEqual(legacy, received);
  assert.deepEqual(consoleCalls, []);
});
