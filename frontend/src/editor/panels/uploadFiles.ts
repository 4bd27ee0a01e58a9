// The upload panel takes the first picture among the picked or dropped files.
const TYPES = ['image/jpeg', 'image/png', 'image/gif', 'image/webp'];
const NAMES = /\.(jpe?g|png|gif|webp)$/i;

export const UPLOAD_ACCEPT = '.jpg,.jpeg,.png,.gif,.webp';

export function firstPicture<T extends { type: string; name: string }>(files: readonly T[]): T | undefined {
  return files.find((file) => TYPES.includes(file.type) || NAMES.test(file.name));
}
