// The view transform that fits the page into the canvas area with a margin on every side.

export type ZoomMode = 'auto' | 'fit' | 'fit-width' | 'fit-height' | number;

export const FIT_PADDING = 80;

export interface Size {
  width: number;
  height: number;
}

export interface ViewTransform {
  scale: number;
  x: number;
  y: number;
}

// Fit modes only: the page centred on the axes it fits; when the page is taller (or wider) than the
// view after a width (or height) fit, its start edge sits at the padding instead.
export function fitTransform(mode: 'auto' | 'fit' | 'fit-width' | 'fit-height', view: Size, page: Size, padding = FIT_PADDING): ViewTransform | undefined {
  if (page.width <= 0 || page.height <= 0 || view.width <= 0 || view.height <= 0) return undefined;
  const byWidth = Math.max(view.width - 2 * padding, 1) / page.width;
  const byHeight = Math.max(view.height - 2 * padding, 1) / page.height;
  const scale = mode === 'fit-width' ? byWidth : mode === 'fit-height' ? byHeight : Math.min(byWidth, byHeight);
  const place = (viewSide: number, pageSide: number) => {
    const scaled = pageSide * scale;
    return scaled <= viewSide - 2 * padding ? (viewSide - scaled) / 2 : padding;
  };
  return { scale, x: place(view.width, page.width), y: place(view.height, page.height) };
}
