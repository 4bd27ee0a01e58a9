// The picture picker of the background and the image element: the first accepted file as a data: URL.

export const PICTURE_TYPES = ['image/jpeg', 'image/png', 'image/gif', 'image/webp', 'image/bmp', 'image/svg+xml'];
const PICTURE_NAMES = /\.(jpe?g|png|gif|webp|bmp|svg)$/i;

export function acceptedPicture<T extends { type: string; name: string }>(files: readonly T[]): T | undefined {
  return files.find((file) => PICTURE_TYPES.includes(file.type) || PICTURE_NAMES.test(file.name));
}

// Resolves with the data: URL, or undefined when nothing acceptable was chosen.
export function pickPictureAsDataUrl(): Promise<string | undefined> {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = PICTURE_TYPES.join(',');
    input.onchange = () => {
      const file = acceptedPicture([...(input.files ?? [])]);
      if (!file) return resolve(undefined);
      const reader = new FileReader();
      reader.onload = () => resolve(typeof reader.result === 'string' ? reader.result : undefined);
      reader.onerror = () => resolve(undefined);
      reader.readAsDataURL(file);
    };
    input.click();
  });
}
