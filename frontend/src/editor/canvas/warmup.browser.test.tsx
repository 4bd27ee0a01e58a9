import { afterEach, describe, expect, test } from 'vitest';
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

  test('a picture that cannot be a bitmap (SVG) arrives as an element', async () => {
    const url = made(new Blob(['<svg xmlns="http://www.w3.org/2000/svg" width="8" height="6"><rect width="8" height="6" fill="red"/></svg>'], { type: 'image/svg+xml' }));
    warmPageImage(url);
    const view = await takeWarmImage(url)!;
    expect(view).toBeInstanceOf(HTMLImageElement);
    expect((view as HTMLImageElement).naturalWidth).toBe(8);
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
