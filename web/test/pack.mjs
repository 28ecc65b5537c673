// The packed package as its users get it: `npm pack` of web/, and a fresh
// project that installs the tarball offline, by name.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const webDir = fileURLToPath(new URL('..', import.meta.url));
export const npm = process.platform === 'win32' ? 'npm.cmd' : 'npm';

/** Packs web/ into dir; returns the tarball's path and the files in it. */
export function pack(dir) {
  const output = execFileSync(npm, ['pack', '--json', '--pack-destination', dir], { cwd: webDir, stdio: 'pipe' });
  const packed = JSON.parse(output);
  return { tarball: join(dir, packed[0].filename), files: packed[0].files.map((f) => f.path).sort() };
}

/** Makes project dir with package.json fields and the tarball installed. */
export function installInto(dir, tarball, fields = {}) {
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, 'package.json'), JSON.stringify({ name: 'scratch', private: true, type: 'module', ...fields }));
  execFileSync(npm, ['install', '--offline', '--no-audit', '--no-fund', tarball], { cwd: dir, stdio: 'pipe' });
}
