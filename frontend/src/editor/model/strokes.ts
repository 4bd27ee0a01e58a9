// A node's strokes as the list the panel edits, and the list written back.

import type { StrokePaint } from '../document';
import { formatColor, isGradient, parseColor, readFill, type PaintValue } from './paint';

export interface StrokeEntry {
  id: string;
  color: PaintValue;
  width: number;
  visible: boolean;
}

export function newStrokeEntry(): StrokeEntry {
  const suffix = typeof crypto !== 'undefined' && 'randomUUID' in crypto ? crypto.randomUUID() : String(Date.now());
  return { id: `stroke-${suffix}`, color: '#000000', width: 2, visible: true };
}

export function readStrokes(stroke: unknown, strokeWidth: unknown): StrokeEntry[] {
  const nodeWidth = typeof strokeWidth === 'number' ? strokeWidth : 0;
  if (typeof stroke === 'string') {
    return stroke && nodeWidth > 0 ? [{ id: 'stroke-0', color: stroke, width: nodeWidth, visible: true }] : [];
  }
  if (!Array.isArray(stroke)) return [];
  return stroke.map((item: unknown, index): StrokeEntry => {
    const id = `stroke-${index}`;
    if (typeof item === 'string') return { id, color: item, width: nodeWidth, visible: nodeWidth > 0 };
    if (!item || typeof item !== 'object') return { id, color: '#000000', width: 0, visible: false };
    const paint = item as Record<string, unknown>;
    const style = paint.style as Record<string, unknown> | undefined;
    const width =
      typeof style?.strokeWidth === 'number' ? style.strokeWidth : typeof paint.strokeWidth === 'number' ? paint.strokeWidth : nodeWidth;
    const color =
      paint.type === 'solid' && typeof paint.color === 'string' ? paint.color : typeof paint.style === 'string' ? paint.style : readFill(paint);
    return { id, color, width, visible: paint.visible !== false };
  });
}

// Only visible strokes wider than 0 are written; none leaves the node without a stroke.
export function writeStrokes(entries: StrokeEntry[]): { stroke: StrokePaint[] | undefined; strokeWidth: number } {
  const drawn = entries.filter((entry) => entry.visible && entry.width > 0);
  if (drawn.length === 0) return { stroke: undefined, strokeWidth: 0 };
  const stroke = drawn.map((entry): StrokePaint => {
    const style = { strokeWidth: entry.width };
    if (isGradient(entry.color)) {
      const stops = entry.color.stops.map((stop) => ({ offset: stop.offset, color: formatColor(parseColor(stop.color)) }));
      return { type: 'linear', rotation: entry.color.rotation, stops, style };
    }
    return { type: 'solid', color: formatColor(parseColor(entry.color)), style };
  });
  return { stroke, strokeWidth: Math.max(...drawn.map((entry) => entry.width)) };
}
