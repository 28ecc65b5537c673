// The npm package: the module exports every listed C function, and the
// tarball of `npm pack` installs offline into a fresh project and works.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import createWvtreenCore from '../dist/wvtreen_core.mjs';
import { installInto, pack } from './pack.mjs';

test('the module exports every function of the export list', async () => {
  const list = readFileSync(new URL('../../tree/exports.list', import.meta.url), 'utf8');
  // Numbered lines and the native-only ones alike.
  const names = list.split('\n').filter((line) => /^(\d|native )/.test(line)).map((line) => line.split(/\s+/)[1]);
  assert.ok(names.length > 70);
  const bytes = readFileSync(new URL('../dist/wvtreen_core.wasm', import.meta.url));
  const core = await createWvtreenCore({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(bytes, imports).then((result) => receive(result.instance));
      return {};
    },
  });
  const missing = names.filter((name) => typeof core[`_${name}`] !== 'function');
  assert.deepEqual(missing, []);
});

test('npm pack gives a tarball that installs offline and runs', () => {
  const scratch = mkdtempSync(join(tmpdir(), 'wvtreen-pack-'));
  try {
    const { tarball, files } = pack(scratch);
    const shipped = ['README.md', 'LICENSE', 'package.json', 'dist/index.js', 'dist/index.d.ts', 'dist/wvtreen_core.mjs',
      'dist/wvtreen_core.wasm', 'dist/node.js'];
    assert.deepEqual(shipped.filter((f) => !files.includes(f)), [], 'missing from the tarball');
    assert.ok(!files.some((f) => /^(src|test|browser|bundler|demo|scripts)\/|node_modules/.test(f)), files.join(' '));
    const project = join(scratch, 'project');
    installInto(project, tarball);
    // The README stands on its own: no link into the repository's files.
    const readme = readFileSync(join(project, 'node_modules/wvtreen/README.md'), 'utf8');
    assert.doesNotMatch(readme, /\]\((?!https?:|#)[^)]*\)|docs\/web\.md/);
    assert.match(readFileSync(join(project, 'node_modules/wvtreen/LICENSE'), 'utf8'), /MIT License/);
    writeFileSync(join(project, 'main.js'), `
      import { loadWvtreen, WvtreenError } from 'wvtreen';
      const wv = await loadWvtreen();
      const tree = wv.createTree({ rootLevel: 2 });
      let at = tree.insert(1, tree.newNode(1));
      for (let i = 0; i < 5; i++) at = tree.insert(at, tree.newNode(0));
      let refused = '';
      try { tree.find(1, 5, 0) ?? tree.level(-1); } catch (e) { refused = e instanceof WvtreenError ? e.statusText : 'other'; }
      console.log(JSON.stringify({ pages: [...tree.pages()].length, refused }));
      tree.dispose();
    `);
    const out = execFileSync(process.execPath, ['main.js'], { cwd: project, encoding: 'utf8' });
    assert.deepEqual(JSON.parse(out), { pages: 5, refused: 'Bad parameter.' });
    // The README's walk-through runs as it stands.
    const walkThrough = readme.match(/## A walk-through\n+```js\n([^]*?)```/);
    assert.ok(walkThrough, 'the README has a walk-through');
    writeFileSync(join(project, 'walk.js'), walkThrough[1]);
    assert.equal(execFileSync(process.execPath, ['walk.js'], { cwd: project, encoding: 'utf8' }), 'Bad parameter.\n');
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});
