// Full-resolution canvases of the image-edit dialog: the picture loaded with readable pixels, the mask,
// the colour composite and the eyedropper's pixel read.

import { drawStrokes, hexOfPixel, pixelAt, type BrushStroke, type Size } from './brush';

function loadElement(src: string, crossOrigin?: 'anonymous'): Promise<HTMLImageElement | undefined> {
  return new Promise((resolve) => {
    const image = new Image();
    if (crossOrigin) image.crossOrigin = crossOrigin;
    image.onload = () => resolve(image);
    image.onerror = () => resolve(undefined);
    image.src = src;
  });
}

// data: and blob: load directly; anything else through an object URL of its bytes, so the canvas can
// read the pixels, falling back to an anonymous cross-origin load.
export async function loadReadableImage(url: string): Promise<HTMLImageElement | undefined> {
  if (url.startsWith('data:') || url.startsWith('blob:')) return loadElement(url);
  try {
    const response = await fetch(url);
    if (!response.ok) throw new Error(String(response.status));
    const objectUrl = URL.createObjectURL(await response.blob());
    try {
      const image = await loadElement(objectUrl);
      if (image) await image.decode().catch(() => undefined);
      return image;
    } finally {
      URL.revokeObjectURL(objectUrl);
    }
  } catch {
    return loadElement(url, 'anonymous');
  }
}

function canvasOf(size: Size, options?: CanvasRenderingContext2DSettings) {
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, Math.round(size.width));
  canvas.height = Math.max(1, Math.round(size.height));
  const ctx = canvas.getContext('2d', options);
  return ctx ? { canvas, ctx } : undefined;
}

function encode(canvas: HTMLCanvasElement, type: string, quality?: number): Promise<Blob | undefined> {
  return new Promise((resolve) => canvas.toBlob((blob) => resolve(blob ?? undefined), type, quality));
}

// White strokes on black, JPEG; never from an empty stroke list.
export async function maskJpeg(strokes: BrushStroke[], size: Size): Promise<Blob | undefined> {
  if (strokes.length === 0) return undefined;
  const surface = canvasOf(size);
  if (!surface) return undefined;
  const { canvas, ctx } = surface;
  ctx.fillStyle = '#000000';
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  drawStrokes(ctx, strokes, { width: canvas.width, height: canvas.height }, '#ffffff');
  return encode(canvas, 'image/jpeg', 0.98);
}

export async function colourCompositePng(image: HTMLImageElement | undefined, strokes: BrushStroke[], natural: Size): Promise<Blob | undefined> {
  if (!image || strokes.length === 0) return undefined;
  const surface = canvasOf(natural);
  if (!surface) return undefined;
  const { canvas, ctx } = surface;
  ctx.drawImage(image, 0, 0, canvas.width, canvas.height);
  drawStrokes(ctx, strokes, { width: canvas.width, height: canvas.height });
  return encode(canvas, 'image/png');
}

export function pixelHex(image: HTMLImageElement, natural: Size, u: number, v: number): string | undefined {
  const at = pixelAt(u, v, natural);
  const surface = at && canvasOf(natural, { willReadFrequently: true });
  if (!at || !surface) return undefined;
  surface.ctx.drawImage(image, 0, 0, surface.canvas.width, surface.canvas.height);
  return hexOfPixel(surface.ctx.getImageData(at.column, at.row, 1, 1).data);
}
