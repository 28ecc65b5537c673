// Reads the module's bytes in a browser or worker, with fetch.

/** The bytes at url; a failed response throws with its status. */
export async function fetchBinary(url: URL): Promise<Uint8Array> {
  if (url.protocol === 'file:') {
    throw new Error("fetch cannot read files: under node, import 'wvtreen' (its node entry) or pass wasmBinary");
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`HTTP ${response.status} ${response.statusText}`.trim());
  return new Uint8Array(await response.arrayBuffer());
}
