// Files the image-edit dialog writes or names in the work folder's tmp.

import { resolveEditableImagePath } from '../project/editableImage';
import { workTmpPath } from '../project/paths';
import { pictureStore } from '../project/pictureStore';

export type EditFile = 'edit_mask' | 'inpaint' | 'color_brush' | 'free_edit';

export function editFilePath(folder: string, kind: EditFile, now = Date.now()): string {
  return workTmpPath(folder, `${kind}_${now}.${kind === 'edit_mask' ? 'jpg' : 'png'}`);
}

export async function writeEditFile(folder: string, kind: EditFile, blob: Blob): Promise<string> {
  return pictureStore.write(editFilePath(folder, kind, pictureStore.now()), new Uint8Array(await blob.arrayBuffer()));
}

// The file behind a picture address, written into tmp first when it only lives in the page.
export function sourcePathOf(url: string, workDir: string): Promise<string> {
  return resolveEditableImagePath(url, workDir, pictureStore);
}

export const workFolder = (workDir: string) => pictureStore.remap(workDir);
