// Colour texts and paints as the colour controls hold them, and their stored forms on a node.

import type { GradientStop, LinearGradientPaint } from '../document';

export type PaintValue = string | LinearGradientPaint;

export interface Rgba {
  r: number;
  g: number;
  b: number;
  a: number;
}

const BLACK: Rgba = { r: 0, g: 0, b: 0, a: 1 };

export function parseColor(text: string): Rgba {
  const value = text.trim().toLowerCase();
  if (value === 'transparent') return { r: 0, g: 0, b: 0, a: 0 };
  const fn = /^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*(?:,\s*([\d.]+)\s*)?\)$/.exec(value);
  if (fn) {
    const rgba = value.startsWith('rgba');
    if (rgba !== (fn[4] !== undefined)) return BLACK;
    return { r: Number(fn[1]), g: Number(fn[2]), b: Number(fn[3]), a: fn[4] === undefined ? 1 : Number(fn[4]) };
  }
  const eight = /^#([0-9a-f]{6})([0-9a-f]{2})$/.exec(value);
  if (eight) return { ...hexChannels(eight[1]), a: parseInt(eight[2], 16) / 255 };
  const hex = normalizeHex(value);
  return hex ? { ...hexChannels(hex.slice(1)), a: 1 } : BLACK;
}

function hexChannels(six: string) {
  return { r: parseInt(six.slice(0, 2), 16), g: parseInt(six.slice(2, 4), 16), b: parseInt(six.slice(4, 6), 16) };
}

const byte = (value: number) => Math.round(Math.min(255, Math.max(0, value)));
const two = (value: number) => byte(value).toString(16).padStart(2, '0');

export function formatColor({ r, g, b, a }: Rgba): string {
  if (a <= 0) return 'transparent';
  const rgb = `#${two(r)}${two(g)}${two(b)}`;
  return a >= 1 ? rgb : rgb + two(a * 255);
}

// "#abc", "#aabbcc" or "aabbcc" in any case as "#aabbcc"; anything else is undefined.
export function normalizeHex(text: string): string | undefined {
  const match = /^(?:#([0-9a-f]{3})|#?([0-9a-f]{6}))$/i.exec(text.trim());
  if (!match) return undefined;
  const digits = match[1] ? [...match[1]].map((d) => d + d).join('') : match[2];
  return `#${digits.toLowerCase()}`;
}

export interface Hsv {
  h: number;
  s: number;
  v: number;
}

export function rgbToHsv({ r, g, b }: Rgba): Hsv {
  const [rr, gg, bb] = [r / 255, g / 255, b / 255];
  const max = Math.max(rr, gg, bb);
  const d = max - Math.min(rr, gg, bb);
  let h = 0;
  if (d > 0) {
    if (max === rr) h = ((gg - bb) / d) % 6;
    else if (max === gg) h = (bb - rr) / d + 2;
    else h = (rr - gg) / d + 4;
    h *= 60;
    if (h < 0) h += 360;
  }
  return { h, s: max === 0 ? 0 : d / max, v: max };
}

export function hsvToRgb({ h, s, v }: Hsv, a = 1): Rgba {
  const c = v * s;
  const hh = (((h % 360) + 360) % 360) / 60;
  const x = c * (1 - Math.abs((hh % 2) - 1));
  const [r, g, b] = hh < 1 ? [c, x, 0] : hh < 2 ? [x, c, 0] : hh < 3 ? [0, c, x] : hh < 4 ? [0, x, c] : hh < 5 ? [x, 0, c] : [c, 0, x];
  const m = v - c;
  return { r: (r + m) * 255, g: (g + m) * 255, b: (b + m) * 255, a };
}

export const GRADIENT_END = '#8b5cf6';

export function isGradient(paint: PaintValue): paint is LinearGradientPaint {
  return typeof paint === 'object' && paint !== null && paint.type === 'linear';
}

// The colour a solid editor starts from: a gradient's first stop.
export function leadColor(paint: PaintValue): string {
  return isGradient(paint) ? (paint.stops[0]?.color ?? '#000000') : paint;
}

export function toGradient(paint: PaintValue): LinearGradientPaint {
  return { type: 'linear', rotation: 90, stops: [{ offset: 0, color: leadColor(paint) }, { offset: 1, color: GRADIENT_END }] };
}

// A node's fill as the controls hold it.
export function readFill(fill: unknown): PaintValue {
  if (typeof fill === 'string') return fill.trim().toLowerCase() === 'transparent' ? 'transparent' : fill;
  if (!fill || typeof fill !== 'object') return '#000000';
  const paint = fill as Record<string, unknown>;
  if (paint.type === 'solid' && typeof paint.color === 'string') return paint.color;
  if (paint.type === 'linear' && Array.isArray(paint.stops) && paint.stops.length > 0) {
    const count = paint.stops.length;
    const fallback = (index: number) => (count > 1 ? index / (count - 1) : 0);
    const stops: GradientStop[] = paint.stops.map((stop: unknown, index) => {
      if (typeof stop === 'string') return { offset: fallback(index), color: stop };
      const entry = (stop ?? {}) as Record<string, unknown>;
      return {
        offset: typeof entry.offset === 'number' ? entry.offset : fallback(index),
        color: typeof entry.color === 'string' ? entry.color : '#000000',
      };
    });
    return { type: 'linear', rotation: typeof paint.rotation === 'number' ? paint.rotation : 0, stops };
  }
  return '#000000';
}

// The stored form of a paint value.
export function writePaint(paint: PaintValue): PaintValue {
  if (typeof paint === 'string') return paint === '' ? paint : formatColor(parseColor(paint));
  return {
    type: 'linear',
    rotation: paint.rotation,
    stops: paint.stops.map((stop) => ({ offset: stop.offset, color: normalizeHex(stop.color) ?? stop.color })),
  };
}

// A paint drawn by CSS, for swatches and previews.
export function paintCss(paint: PaintValue): string {
  if (isGradient(paint)) {
    const stops = paint.stops.map((stop) => `${colorCss(stop.color)} ${Math.round(stop.offset * 100)}%`);
    return `linear-gradient(${paint.rotation}deg, ${stops.join(', ')})`;
  }
  return colorCss(paint);
}

function colorCss(text: string): string {
  const c = parseColor(text);
  if (c.a <= 0) return 'transparent';
  if (c.a < 1) return `rgba(${byte(c.r)}, ${byte(c.g)}, ${byte(c.b)}, ${c.a})`;
  return formatColor({ ...c, a: 1 });
}

// The trigger's label of a paint.
export function paintLabel(paint: PaintValue): string {
  if (isGradient(paint)) return paint.stops.map((stop) => stop.color).join(' → ');
  const c = parseColor(paint);
  if (c.a <= 0) return 'transparent';
  const shown = normalizeHex(paint) ?? paint;
  return c.a < 1 ? `${shown} · ${Math.round(c.a * 100)}%` : shown;
}
