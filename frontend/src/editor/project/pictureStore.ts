import { remapDataDirPath, writeDataDirFile } from '../../backend/dataDirFiles';
import { desktopShell } from '../../backend/shell';

// Where the page's pictures come from and go to: a page address read as bytes, a file written into the
// data folder, and a stored path as this machine's data folder holds it.
export interface PictureStore {
  assetBase: string;
  // The bytes behind a page address; fails with "无法读取图片".
  fetchBytes(url: string): Promise<Uint8Array>;
  // Writes into the data folder and answers the written path.
  write(path: string, bytes: Uint8Array): Promise<string>;
  remap(path: string): Promise<string>;
  now(): number;
}

// The bytes behind a picture address the page holds (data, blob, asset or remote). Every failure, a
// network rejection included, is the one message the user is shown.
async function pictureBytes(url: string): Promise<Uint8Array> {
  try {
    const response = await fetch(url);
    if (!response.ok) throw new Error(String(response.status));
    return new Uint8Array(await response.arrayBuffer());
  } catch {
    throw new Error('无法读取图片');
  }
}

// The one store that saves, the image-edit dialog and cloud edits write pictures through.
export const pictureStore: PictureStore = {
  get assetBase() {
    return desktopShell()?.assetBase ?? '';
  },
  fetchBytes: pictureBytes,
  write: writeDataDirFile,
  remap: remapDataDirPath,
  now: () => Date.now(),
};

// A picture that lives only in the page, written to a file in the data folder; answers the written path.
export async function writePicture(store: Pick<PictureStore, 'fetchBytes' | 'write'>, url: string, path: string): Promise<string> {
  return store.write(path, await store.fetchBytes(url));
}
