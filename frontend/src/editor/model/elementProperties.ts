// The record of the selected element that the panel shows, and how a change to it is written to the node.

import type { NodeJson } from './elements';
import { readCorners, writeCorners, type CornerRadius } from './corners';
import { readFill, writePaint, type PaintValue } from './paint';
import { readStrokes, writeStrokes, type StrokeEntry } from './strokes';

export type ElementKind = 'image' | 'text' | 'shape' | 'sticker';
export type ShapeKind = 'rect' | 'ellipse' | 'star' | 'polygon';

export interface ElementProperties {
  id: string;
  name: string;
  kind: ElementKind;
  shapeType?: ShapeKind;
  locked: boolean;
  opacity: number;
  rotation: number;
  flipX: boolean;
  flipY: boolean;
  x: number;
  y: number;
  width: number;
  height: number;
  fill: PaintValue;
  strokes: StrokeEntry[];
  imageUrl?: string;
  cornerRadius?: CornerRadius;
  text?: string;
  fontSize?: number;
  italic?: boolean;
  letterSpacing?: number;
  fontWeight?: 'bold' | 'normal';
  textAlign?: 'left' | 'center' | 'right';
  lineHeight?: number;
  textWrap?: 'break' | 'normal';
  fontFamily?: string;
}

export type ElementChange = Partial<Omit<ElementProperties, 'id' | 'kind' | 'shapeType' | 'locked'>>;

const SHAPE_TAGS: Record<string, ShapeKind> = { Rect: 'rect', Ellipse: 'ellipse', Star: 'star', Polygon: 'polygon' };

const num = (value: unknown, fallback = 0) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);
const round2 = (value: number) => Math.round(value * 100) / 100;

function kindOf(node: NodeJson): ElementKind {
  if (String(node.id ?? '').startsWith('sticker-')) return 'sticker';
  if (node.tag === 'Image') return 'image';
  if (node.tag === 'Text') return 'text';
  return 'shape';
}

// How a font value is named: the font id for a stored or live value and the text it sets, and the
// family written into a live Text node for an id.
export interface FontNaming {
  normalizedId(value: string | undefined, text: string): string;
  family(id: string): string;
}

export function readElement(node: NodeJson, fonts: Pick<FontNaming, 'normalizedId'>): ElementProperties {
  const kind = kindOf(node);
  const shapeType = SHAPE_TAGS[node.tag];
  const props: ElementProperties = {
    id: String(node.id ?? ''),
    name: String(node.name || node.id || ''),
    kind,
    ...(shapeType ? { shapeType } : {}),
    locked: node.locked === true,
    opacity: Math.round(num(node.opacity, 1) * 100),
    rotation: Math.round(num(node.rotation)),
    flipX: num(node.scaleX, 1) < 0,
    flipY: num(node.scaleY, 1) < 0,
    x: round2(num(node.x)),
    y: round2(num(node.y)),
    width: round2(num(node.width)),
    height: round2(num(node.height)),
    fill: readFill(node.fill),
    strokes: readStrokes(node.stroke, node.strokeWidth),
  };
  if (kind === 'image') {
    props.imageUrl = String(node.url ?? '');
    props.cornerRadius = readCorners(node.cornerRadius, true);
  } else if (shapeType === 'rect') {
    props.cornerRadius = readCorners(node.cornerRadius, false);
  }
  if (kind === 'text' || kind === 'sticker') {
    const text = String(node.text ?? '');
    Object.assign(props, {
      text,
      fontSize: typeof node.fontSize === 'number' ? node.fontSize : undefined,
      italic: node.italic === true,
      letterSpacing: num(node.letterSpacing),
      fontWeight: node.fontWeight === 'bold' || String(node.fontWeight) === '700' ? 'bold' : 'normal',
      textAlign: node.textAlign === 'center' || node.textAlign === 'right' ? node.textAlign : 'left',
      lineHeight: num(node.lineHeight, num(node.fontSize, 24)),
      textWrap: node.textWrap === 'break' ? 'break' : 'normal',
      fontFamily: fonts.normalizedId(typeof node.fontFamily === 'string' ? node.fontFamily : undefined, text),
    });
  }
  return props;
}

const PLAIN = ['name', 'rotation', 'x', 'y', 'width', 'height', 'text', 'fontSize', 'fontWeight', 'italic', 'textAlign', 'lineHeight', 'letterSpacing', 'textWrap'] as const;

// The node attributes a change sets; `node` is the node as it is now.
export function changeToNode(change: ElementChange, node: NodeJson, fonts: FontNaming): Record<string, unknown> {
  const patch: Record<string, unknown> = {};
  for (const key of PLAIN) if (change[key] !== undefined) patch[key] = change[key];
  if (change.opacity !== undefined) patch.opacity = change.opacity / 100;
  if (change.flipX !== undefined || change.flipY !== undefined) {
    const sx = Math.abs(num(node.scaleX, 1));
    const sy = Math.abs(num(node.scaleY, 1));
    patch.scaleX = (change.flipX ?? num(node.scaleX, 1) < 0) ? -sx : sx;
    patch.scaleY = (change.flipY ?? num(node.scaleY, 1) < 0) ? -sy : sy;
  }
  if (change.fontFamily !== undefined) {
    const text = change.text ?? String(node.text ?? '');
    patch.fontFamily = fonts.family(fonts.normalizedId(change.fontFamily, text));
  }
  if (change.fill !== undefined) patch.fill = writePaint(change.fill);
  if (change.strokes !== undefined) {
    const { stroke, strokeWidth } = writeStrokes(change.strokes);
    // Undefined takes the attribute away, so a cleared outline is stored without a `stroke` key.
    patch.stroke = stroke;
    patch.strokeWidth = strokeWidth;
  }
  if (change.cornerRadius !== undefined) patch.cornerRadius = writeCorners(change.cornerRadius);
  if (change.imageUrl !== undefined) patch.url = change.imageUrl;
  return patch;
}
