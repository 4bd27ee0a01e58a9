import { assetUrlToPath, isUnsavedPicture } from './assetUrls';
import { workTmpPath } from './paths';

export interface EditableImageIo {
  assetBase: string;
  remap(path: string): Promise<string>;
  fetchBytes(url: string): Promise<Uint8Array>;
  write(path: string, bytes: Uint8Array): Promise<string>;
  now(): number;
}

// The file the image-edit dialog works on: a local picture as its path, a picture that lives only in
// the page written into the work folder's tmp first.
export async function resolveEditableImagePath(value: string, workDir: string, io: EditableImageIo): Promise<string> {
  const folder = await io.remap(workDir);
  const local = assetUrlToPath(value, io.assetBase);
  if (local !== undefined) return io.remap(local);
  if (isUnsavedPicture(value, io.assetBase)) {
    const bytes = await io.fetchBytes(value);
    const extension = value.startsWith('data:image/jpeg') ? 'jpg' : 'png';
    return io.write(workTmpPath(folder, `edit-source-${io.now()}.${extension}`), bytes);
  }
  if (!value.includes('://')) return io.remap(value);
  throw new Error('无法解析图片路径');
}
