// Reads the module's bytes under node: a file: URL from the file system
// (node's fetch does not read files), anything else with fetch.
import { readFile } from 'node:fs/promises';
import { fetchBinary } from './binary_web.js';

export async function readBinary(url: URL): Promise<Uint8Array> {
  if (url.protocol !== 'file:') return fetchBinary(url);
  return new Uint8Array(await readFile(url));
}
