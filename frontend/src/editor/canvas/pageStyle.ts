import type { NodeJson } from '../actions/elements';

export interface PageSettings {
  width?: number;
  height?: number;
  clipContent?: boolean;
  showRulers?: boolean;
  backgroundType?: 'color' | 'image';
  backgroundColor?: unknown;
  backgroundImageUrl?: string;
  [key: string]: unknown;
}

export type Theme = 'light' | 'dark';

// The colour around the page, the same for the canvas area and the library's own background.
export const BACKDROP: Record<Theme, string> = { light: '#f4f4f5', dark: '#18181b' };

// The page node's own attributes as the settings give them: background paint and clipping.
export function pageStyle(settings: PageSettings): NodeJson {
  const picture = settings.backgroundType === 'image' && settings.backgroundImageUrl;
  const fill = picture ? { type: 'image', url: settings.backgroundImageUrl, mode: 'cover' } : (settings.backgroundColor ?? 'transparent');
  const clip = settings.clipContent === true;
  return { tag: 'Frame', fill, overflow: clip ? 'hide' : 'show', hitSelf: clip, hitChildren: true };
}
