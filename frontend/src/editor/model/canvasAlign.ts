// Where an element goes when it is aligned to the page.

export type CanvasAlign = 'left' | 'center-h' | 'right' | 'top' | 'center-v' | 'bottom';

export const CANVAS_ALIGNS: { align: CanvasAlign; key: string }[] = [
  { align: 'left', key: 'element.alignLeft' },
  { align: 'center-h', key: 'element.alignCenterH' },
  { align: 'right', key: 'element.alignRight' },
  { align: 'top', key: 'element.alignTop' },
  { align: 'center-v', key: 'element.alignCenterV' },
  { align: 'bottom', key: 'element.alignBottom' },
];

const round2 = (value: number) => Math.round(value * 100) / 100;

export function alignedPosition(
  align: CanvasAlign,
  element: { width: number; height: number },
  page: { width?: number; height?: number },
): { x: number } | { y: number } {
  const pw = page.width ?? 0;
  const ph = page.height ?? 0;
  switch (align) {
    case 'left':
      return { x: 0 };
    case 'center-h':
      return { x: round2((pw - element.width) / 2) };
    case 'right':
      return { x: round2(pw - element.width) };
    case 'top':
      return { y: 0 };
    case 'center-v':
      return { y: round2((ph - element.height) / 2) };
    case 'bottom':
      return { y: round2(ph - element.height) };
  }
}
