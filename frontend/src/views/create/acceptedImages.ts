// Which dropped or chosen browser files each tab takes, and the ids that keep its list free of doubles.

export type ImageTabKind = 'local' | 'cloud';

const ACCEPTED: Record<ImageTabKind, { types: string[]; extensions: string[] }> = {
  local: {
    types: ['image/jpeg', 'image/png', 'image/webp', 'image/bmp', 'image/heic', 'image/heif'],
    extensions: ['.jpg', '.jpeg', '.png', '.webp', '.bmp', '.heic', '.heif'],
  },
  cloud: {
    types: ['image/jpeg', 'image/png', 'image/webp'],
    extensions: ['.jpg', '.jpeg', '.png', '.webp'],
  },
};

export function acceptList(kind: ImageTabKind): string {
  return ACCEPTED[kind].types.join(',');
}

export function isAcceptedFile(file: { name: string; type: string }, kind: ImageTabKind): boolean {
  const { types, extensions } = ACCEPTED[kind];
  const name = file.name.toLowerCase();
  return types.includes(file.type) || extensions.some((extension) => name.endsWith(extension));
}

export function browserFileId(file: { name: string; size: number; lastModified: number }): string {
  return [file.name, file.size, file.lastModified].join('-');
}

// The entries of `added` whose id the list does not hold yet (nor an earlier entry of `added`).
export function newEntries<T extends { id: string }>(list: readonly T[], added: readonly T[]): T[] {
  const seen = new Set(list.map((entry) => entry.id));
  return added.filter((entry) => !seen.has(entry.id) && seen.add(entry.id));
}

// The last part of a picked path, after the last "/" or "\".
export function pathFileName(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}
