// WebKitGTK's canvas cannot encode WebP (it hands back PNG), so pages are encoded by a WASM encoder.
export async function encodeWebp(image: ImageData): Promise<Blob> {
  const { default: encode } = await import('@jsquash/webp/encode.js');
  const bytes = await encode(image, { quality: 100 });
  return new Blob([bytes], { type: 'image/webp' });
}
