import type { ExportFormat } from '../../files/saveFiles';

// Path rules of the editor. Paths are compared with forward slashes; comparisons are case-sensitive.

export function slashed(path: string): string {
  return path.replace(/\\/g, '/');
}

function folderBase(folder: string): string {
  const s = slashed(folder);
  return s.endsWith('/') ? s.slice(0, -1) : s;
}

export function joinPath(folder: string, name: string): string {
  return `${folderBase(folder)}/${name}`;
}

export function isInsideFolder(path: string, folder: string): boolean {
  const p = slashed(path);
  const f = folderBase(folder);
  return p === f || p.startsWith(`${f}/`);
}

export function workTmpPath(workDir: string, name: string): string {
  return `${folderBase(workDir)}/tmp/${name}`;
}

// Where a project's page image lives: inpainted.png of its work folder, else the stored path.
export function baseImagePath(workDir: string | undefined, storedSource: string | undefined): string | undefined {
  if (workDir) return joinPath(workDir, 'inpainted.png');
  return storedSource || undefined;
}

// The untranslated picture shown for comparison.
export function originalImagePath(taskSourcePath: string | undefined, workDir: string | undefined): string | undefined {
  if (taskSourcePath) return taskSourcePath;
  if (workDir) return joinPath(workDir, 'source.png');
  return undefined;
}

// A project's thumbnail: its image when that lies in its work folder, else the folder's cover.png.
export function resolveProjectCoverPath(workDir: string | undefined, imagePath: string | undefined): string | undefined {
  if (!workDir) return imagePath || undefined;
  if (!imagePath) return joinPath(workDir, 'cover.png');
  return isInsideFolder(imagePath, workDir) ? imagePath : joinPath(workDir, 'cover.png');
}


export function defaultExportName(fileName: string, format: ExportFormat): string {
  const dot = fileName.lastIndexOf('.');
  const stem = dot >= 0 ? fileName.slice(0, dot) : fileName;
  return `${stem || 'image'}.${format}`;
}
