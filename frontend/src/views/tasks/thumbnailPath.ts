// Which file a list shows for a task or a work: its own image when that lies in its work folder,
// else the folder's cover.png.
import { assetUrlToPath } from '../../editor/project/assetUrls';
import { resolveProjectCoverPath } from '../../editor/project/paths';

export function coverPath(workDir: string | null | undefined, image: string | null | undefined, assetBase: string): string | undefined {
  const path = image ? (assetUrlToPath(image, assetBase) ?? image) : undefined;
  return resolveProjectCoverPath(workDir || undefined, path);
}

export function taskThumbnailPath(
  task: { inpaintedPath: string | null; sourcePath: string; workDir: string },
  assetBase: string,
): string | undefined {
  return coverPath(task.workDir, task.inpaintedPath || task.sourcePath, assetBase);
}
