import { assetUrlToPath, isUnsavedPicture } from './assetUrls';
import { workTmpPath } from './paths';
import { writePicture, type PictureStore } from './pictureStore';

// The file the image-edit dialog works on: a local picture as its path, a picture that lives only in
// the page written into the work folder's tmp first.
export async function resolveEditableImagePath(value: string, workDir: string, io: PictureStore): Promise<string> {
  const folder = await io.remap(workDir);
  const local = assetUrlToPath(value, io.assetBase);
  if (local !== undefined) return io.remap(local);
  if (isUnsavedPicture(value, io.assetBase)) {
    const extension = value.startsWith('data:image/jpeg') ? 'jpg' : 'png';
    return writePicture(io, value, workTmpPath(folder, `edit-source-${io.now()}.${extension}`));
  }
  if (!value.includes('://')) return io.remap(value);
  throw new Error('无法解析图片路径');
}
