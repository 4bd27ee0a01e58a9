import type { CanvasNode } from './types';

// "editor-image" is written when the editor builds a page itself, "base-image" by the cloud flow;
// both name the base image.
export const BASE_IMAGE_IDS = ['editor-image', 'base-image'] as const;
export const EDITOR_BASE_IMAGE_ID = 'editor-image';

export type ElementKind = 'image' | 'text' | 'shape' | 'sticker' | 'element';

export function isBaseImageId(id: unknown): boolean {
  return id === BASE_IMAGE_IDS[0] || id === BASE_IMAGE_IDS[1];
}

export function isStickerNode(node: CanvasNode): boolean {
  return node.tag === 'Text' && typeof node.id === 'string' && node.id.startsWith('sticker-');
}

// kind-<milliseconds>-<up to five base-36 characters>
export function newElementId(kind: ElementKind, now: number = Date.now(), random: () => number = Math.random): string {
  return `${kind}-${now}-${random().toString(36).slice(2, 7)}`;
}

// The kind in the id of a pasted copy.
export function copyKindForTag(tag: string): ElementKind {
  switch (tag) {
    case 'Text':
      return 'text';
    case 'Image':
      return 'image';
    case 'Rect':
    case 'Ellipse':
    case 'Star':
    case 'Polygon':
      return 'shape';
    default:
      return 'element';
  }
}

// Every base-image node gets the given path; the page is copied, never changed in place.
export function withBaseImageUrl<T extends CanvasNode>(node: T, url: string): T {
  const copy: T = isBaseImageId(node.id) && node.tag === 'Image' ? { ...node, url } : { ...node };
  if (Array.isArray(node.children)) copy.children = node.children.map((child) => withBaseImageUrl(child, url));
  return copy;
}

export function findBaseImageNode(page: CanvasNode | null): CanvasNode | undefined {
  return page?.children?.find((child) => isBaseImageId(child.id));
}
