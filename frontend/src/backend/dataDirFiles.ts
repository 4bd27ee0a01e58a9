// Files in the data folder, and paths that still point into the legacy per-user folder.
import { readDataDirFileCommand, remapDataDirPathCommand } from './commands';

const LEGACY_FOLDER = '/appdata/roaming/com.quorvin.translate';

export function isLegacyDataDirPath(path: string): boolean {
  const form = path.replace(/\\/g, '/').toLowerCase();
  return form.includes(LEGACY_FOLDER + '/') || form.endsWith(LEGACY_FOLDER);
}

export async function remapDataDirPath(path: string): Promise<string> {
  if (path === '' || !isLegacyDataDirPath(path)) return path;
  return remapDataDirPathCommand(path);
}

export async function readDataDirFile(path: string): Promise<Uint8Array> {
  return readDataDirFileCommand(await remapDataDirPath(path));
}

const IMAGE_TYPES: Record<string, string> = {
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  webp: 'image/webp',
  gif: 'image/gif',
  bmp: 'image/bmp',
  svg: 'image/svg+xml',
};

export function imageTypeOfPath(path: string): string {
  const name = path.replace(/\\/g, '/').split('/').pop() ?? '';
  const dot = name.lastIndexOf('.');
  return (dot >= 0 && IMAGE_TYPES[name.slice(dot + 1).toLowerCase()]) || 'image/png';
}

export async function dataDirFileObjectUrl(path: string): Promise<string> {
  const bytes = await readDataDirFile(path);
  return URL.createObjectURL(new Blob([bytes as BlobPart], { type: imageTypeOfPath(path) }));
}

export { writeDataDirFile } from './commands';
