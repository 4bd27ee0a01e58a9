// How the editor builds new elements and pasted copies as node JSON, before the canvas creates them.

import { copyKindForTag, newElementId, type CanvasNode } from '../document';

export type NodeJson = CanvasNode;

export interface PageSize {
  width: number;
  height: number;
}

// Page size used for placing elements; a page without a size counts as a new page's.
export function placementSize(page: Partial<PageSize>): PageSize {
  return { width: page.width || 1080, height: page.height || 1920 };
}

export const INTERACTIVE = { editable: true, draggable: true, hittable: true } as const;

// Every Text node keeps its font size when its box is resized; its corners keep the aspect ratio.
export const TEXT_DEFAULTS = { resizeFontSize: false, editConfig: { lockRatio: 'corner' } } as const;

// A picture scaled down (never up) to at most min(80 % of the page width, 960), centred on the page.
export function imageElement(url: string, name: string, natural: PageSize | undefined, page: PageSize, id: string): NodeJson {
  let width: number;
  let height: number;
  if (natural && natural.width > 0 && natural.height > 0) {
    const scale = Math.min(1, Math.min(page.width * 0.8, 960) / natural.width);
    width = Math.max(1, Math.round(natural.width * scale));
    height = Math.max(1, Math.round(natural.height * scale));
  } else {
    width = Math.min(page.width * 0.4, 320);
    height = width * 0.75;
  }
  return {
    tag: 'Image',
    id,
    name,
    url,
    x: (page.width - width) / 2,
    y: (page.height - height) / 2,
    width,
    height,
    ...INTERACTIVE,
  };
}

export interface TextPreset {
  fontSize: number;
  fill: string;
  fontWeight?: string;
  fontFamily?: string;
  name?: string;
}

export function textElement(text: string, preset: TextPreset, family: string, page: PageSize, id: string): NodeJson {
  return {
    tag: 'Text',
    id,
    name: preset.name || 'Text',
    text,
    x: page.width * 0.1,
    y: page.height * 0.1,
    fontSize: preset.fontSize,
    fill: preset.fill,
    ...(preset.fontWeight ? { fontWeight: preset.fontWeight } : {}),
    fontFamily: family,
    lineHeight: preset.fontSize,
    letterSpacing: 0,
    textWrap: 'normal',
    ...INTERACTIVE,
    ...TEXT_DEFAULTS,
  };
}

export type ShapeType = 'rect' | 'ellipse' | 'star' | 'triangle';

const SHAPES: Record<ShapeType, { tag: string; heightRatio: number; extra: Record<string, unknown> }> = {
  rect: { tag: 'Rect', heightRatio: 0.7, extra: {} },
  ellipse: { tag: 'Ellipse', heightRatio: 0.8, extra: {} },
  star: { tag: 'Star', heightRatio: 1, extra: { corners: 5, innerRadius: 0.4 } },
  triangle: { tag: 'Polygon', heightRatio: 1, extra: { sides: 3 } },
};

export function shapeElement(type: ShapeType, fill: string, name: string | undefined, page: PageSize, id: string): NodeJson {
  const shape = SHAPES[type];
  const side = Math.min(page.width, page.height) * 0.2;
  return {
    tag: shape.tag,
    id,
    name: name || type,
    x: (page.width - side) / 2,
    y: (page.height - side) / 2,
    width: side,
    height: side * shape.heightRatio,
    fill,
    ...shape.extra,
    ...INTERACTIVE,
  };
}

export function stickerElement(emoji: string, name: string | undefined, page: PageSize, id: string): NodeJson {
  return {
    tag: 'Text',
    id,
    name: name || 'Sticker',
    text: emoji,
    fontSize: 72,
    editInner: '',
    x: (page.width - 72) / 2,
    y: (page.height - 72) / 2,
    ...INTERACTIVE,
    ...TEXT_DEFAULTS,
  };
}

export const PASTE_OFFSET = 12;

function moved(node: NodeJson): NodeJson {
  return { ...node, x: Number(node.x ?? 0) + PASTE_OFFSET, y: Number(node.y ?? 0) + PASTE_OFFSET };
}

// A paste: the copy lies one offset further than the clipboard and the clipboard moves along with it,
// so repeated pastes step away from the original.
export function pasteFrom(clipboard: NodeJson, id: string = newElementId(copyKindForTag(clipboard.tag))): { copy: NodeJson; clipboard: NodeJson } {
  const copy: NodeJson = { ...structuredClone(moved(clipboard)), id, ...INTERACTIVE };
  return { copy, clipboard: moved(clipboard) };
}
