// Dragging a corner of a Text box scales its type with the box; side handles change only the box.

export interface TextMetrics {
  width: number;
  height: number;
  fontSize: number;
  lineHeight?: unknown;
  letterSpacing?: unknown;
}

// Library handle directions of the four corners: top-left, top-right, bottom-right, bottom-left.
export const CORNER_DIRECTIONS = [0, 2, 4, 6];

// The ratio that lies farther from 1 (the width's on a tie), or undefined when nothing should change.
export function cornerFactor(start: { width: number; height: number }, now: { width: number; height: number }): number | undefined {
  const rw = Math.abs(now.width / start.width);
  const rh = Math.abs(now.height / start.height);
  const factor = Math.abs(rh - 1) > Math.abs(rw - 1) ? rh : rw;
  return Number.isFinite(factor) && factor > 0 && factor !== 1 ? factor : undefined;
}

export function scaledType(start: TextMetrics, factor: number): Record<string, number> {
  const out: Record<string, number> = { fontSize: start.fontSize * factor };
  if (typeof start.lineHeight === 'number') out.lineHeight = start.lineHeight * factor;
  if (typeof start.letterSpacing === 'number') out.letterSpacing = start.letterSpacing * factor;
  return out;
}
