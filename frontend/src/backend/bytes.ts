// Bytes cross the command bridge only as JSON arrays of integers 0 to 255, both ways.

export function bytesToArray(bytes: Uint8Array | ArrayBuffer): number[] {
  const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const out = new Array<number>(view.length);
  for (let i = 0; i < view.length; i++) out[i] = view[i];
  return out;
}

export function arrayToBytes(values: readonly number[]): Uint8Array {
  return Uint8Array.from(values);
}
