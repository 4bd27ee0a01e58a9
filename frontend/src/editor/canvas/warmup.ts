// What the editor can start before it knows its page: the canvas library's chunk as the project is
// read, and the page's picture as soon as its address is known. The library takes the picture
// from here instead of asking for it a second time.

export function loadCanvasLibrary(): Promise<typeof import('./leaferModules')> {
  return import('./leaferModules');
}

// What the library draws the picture from: decoded pixels, or an element where they could not be had.
type PageImage = ImageBitmap | HTMLImageElement;

// One picture is held: the open page's.
let warm: { url: string; image: Promise<PageImage> } | undefined;
let settled: Promise<void> = Promise.resolve();

export function warmPageImage(url: string): void {
  if (!url || warm?.url === url) return;
  if (warm) release(warm.image);
  const image = decodedImage(url).catch(() => loadElement(url));
  warm = { url, image };
  settled = image.then(
    () => undefined,
    () => undefined,
  );
}

// A picture warmed for a page that never took it (left before it opened, or drawn from the library's
// own cache) holds its decoded pixels until closed: a long session opens many pages.
function release(image: Promise<PageImage>): void {
  image.then(
    (view) => {
      if ('close' in view) view.close();
    },
    () => undefined,
  );
}

// A bitmap decoded from the bytes off the main thread: an element is decoded where it is first drawn,
// a few hundred milliseconds of the first paint for a full page. Both give the same pixels.
async function decodedImage(url: string): Promise<ImageBitmap> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(String(response.status));
  return createImageBitmap(await response.blob());
}

// Bytes that cannot be fetched here or made a bitmap of (SVG) load as an element.
function loadElement(url: string): Promise<HTMLImageElement> {
  const element = new Image();
  // As the library asks for pictures, so the canvas may read the pixels back for exports.
  element.crossOrigin = 'anonymous';
  return new Promise<HTMLImageElement>((resolve, reject) => {
    element.onload = () => resolve(element);
    element.onerror = reject;
    element.src = url;
  });
}

// The warmed picture for an address, once; nothing for any other address.
export function takeWarmImage(url: string): Promise<PageImage> | undefined {
  if (warm?.url !== url) return undefined;
  const { image } = warm;
  warm = undefined;
  return image;
}

// Resolves when the last warmed picture has loaded or failed.
export function pageImageSettled(): Promise<void> {
  return settled;
}
