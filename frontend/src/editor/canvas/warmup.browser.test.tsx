import { afterEach, describe, expect, test, vi } from 'vitest';
import { pageImageSettled, takeWarmImage, warmPageImage } from './warmup';

const urls: string[] = [];
afterEach(() => urls.splice(0).forEach((url) => URL.revokeObjectURL(url)));

async function pictureUrl(type: 'image/png' | 'image/jpeg'): Promise<string> {
  const canvas = document.createElement('canvas');
  canvas.width = 37;
  canvas.height = 23;
  const context = canvas.getContext('2d')!;
  for (let x = 0; x < canvas.width; x++) {
    context.fillStyle = `rgba(${x * 7}, ${255 - x * 5}, ${(x * 53) % 256}, ${type === 'image/png' ? 0.4 + (x % 3) * 0.3 : 1})`;
    context.fillRect(x, 0, 1, canvas.height);
  }
  const blob = await new Promise<Blob>((done) => canvas.toBlob((made) => done(made!), type, 0.8));
  return made(blob);
}

function made(blob: Blob): string {
  const url = URL.createObjectURL(blob);
  urls.push(url);
  return url;
}

function pixels(view: CanvasImageSource, width: number, height: number): Uint8ClampedArray {
  const context = document.createElement('canvas').getContext('2d')!;
  context.canvas.width = width;
  context.canvas.height = height;
  context.drawImage(view, 0, 0, width, height);
  return context.getImageData(0, 0, width, height).data;
}

function element(url: string): Promise<HTMLImageElement> {
  const image = new Image();
  return new Promise((done, fail) => {
    image.onload = () => done(image);
    image.onerror = fail;
    image.src = url;
  });
}

describe('the warmed page picture', () => {
  test.each(['image/png', 'image/jpeg'] as const)('%s arrives decoded, with the pixels the element draws', async (type) => {
    const url = await pictureUrl(type);
    warmPageImage(url);
    const view = await takeWarmImage(url)!;
    expect(view).toBeInstanceOf(ImageBitmap);
    const reference = await element(url);
    expect(pixels(view, 37, 23)).toEqual(pixels(reference, 37, 23));
  });

  test('a photo turned by its EXIF orientation arrives turned as the element draws it', async () => {
    const jpeg = new Uint8Array(await (await fetch(await pictureUrl('image/jpeg'))).arrayBuffer());
    // An APP1 segment right after the start marker: Exif, big-endian TIFF, one entry "Orientation = 6".
    const exif = [0xff, 0xe1, 0x00, 0x22, ...'Exif'.split('').map((c) => c.charCodeAt(0)), 0, 0, 0x4d, 0x4d, 0x00, 0x2a, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0];
    const url = made(new Blob([jpeg.slice(0, 2), new Uint8Array(exif), jpeg.slice(2)], { type: 'image/jpeg' }));
    warmPageImage(url);
    const view = await takeWarmImage(url)!;
    const reference = await element(url);
    expect([reference.naturalWidth, reference.naturalHeight]).toEqual([23, 37]);
    expect([view.width, view.height]).toEqual([23, 37]);
    expect(pixels(view, 23, 37)).toEqual(pixels(reference, 23, 37));
  });

  test('a picture that cannot be a bitmap (SVG) arrives as an element', async () => {
    const url = made(new Blob(['<svg xmlns="http://www.w3.org/2000/svg" width="8" height="6"><rect width="8" height="6" fill="red"/></svg>'], { type: 'image/svg+xml' }));
    warmPageImage(url);
    const view = await takeWarmImage(url)!;
    expect(view).toBeInstanceOf(HTMLImageElement);
    expect((view as HTMLImageElement).naturalWidth).toBe(8);
  });

  test('a picture warmed for a page that never took it is closed when the next page warms; the taken one stays whole', async () => {
    const close = vi.spyOn(ImageBitmap.prototype, 'close');
    try {
      const [left, next] = [await pictureUrl('image/png'), await pictureUrl('image/jpeg')];
      warmPageImage(left);
      warmPageImage(next);
      await vi.waitFor(() => expect(close).toHaveBeenCalledTimes(1));
      const view = await takeWarmImage(next)!;
      warmPageImage(left);
      await pageImageSettled();
      expect(close).toHaveBeenCalledTimes(1);
      expect(view.width).toBe(37);
    } finally {
      close.mockRestore();
    }
  });

  test('a missing picture fails its taker and still settles; it is handed out once, to its own address', async () => {
    const url = made(new Blob(['x']));
    URL.revokeObjectURL(url);
    warmPageImage(url);
    expect(takeWarmImage('blob:elsewhere')).toBeUndefined();
    const taken = takeWarmImage(url)!;
    await expect(taken).rejects.toBeDefined();
    await expect(pageImageSettled()).resolves.toBeUndefined();
    expect(takeWarmImage(url)).toBeUndefined();
  });
});
