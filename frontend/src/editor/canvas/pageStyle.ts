import type { CanvasNode, PageSettings, Paint } from '../document';

export type Theme = 'light' | 'dark';

// The colour around the page, the same for the canvas area and the library's own background.
export const BACKDROP: Record<Theme, string> = { light: '#f4f4f5', dark: '#18181b' };

// The page node's own attributes as the settings give them: background paint and clipping.
export function pageStyle(settings: PageSettings): CanvasNode {
  const picture = settings.backgroundType === 'image' ? settings.backgroundImageUrl : undefined;
  const fill: Paint = picture ? { type: 'image', url: picture, mode: 'cover' } : (settings.backgroundColor ?? 'transparent');
  const clip = settings.clipContent === true;
  return { tag: 'Frame', fill, overflow: clip ? 'hide' : 'show', hitSelf: clip, hitChildren: true };
}
