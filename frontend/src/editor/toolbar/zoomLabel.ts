import type { ZoomMode } from '../canvas/zoomFit';

export const ZOOM_CHOICES: { mode: ZoomMode; key?: string }[] = [
  { mode: 'auto', key: 'toolbar.zoom.auto' },
  { mode: 'fit', key: 'toolbar.zoom.fit' },
  { mode: 'fit-width', key: 'toolbar.zoom.fitWidth' },
  { mode: 'fit-height', key: 'toolbar.zoom.fitHeight' },
  { mode: 0.5 },
  { mode: 1 },
  { mode: 2 },
];

const MODE_KEYS: Record<string, string> = { auto: 'toolbar.zoom.auto', fit: 'toolbar.zoom.fit', 'fit-width': 'toolbar.zoom.fitWidth', 'fit-height': 'toolbar.zoom.fitHeight' };

// The zoom menu's label: a scale as a percentage, a named mode by its text, anything else as automatic.
export function zoomLabel(mode: unknown, t: (key: string) => string): string {
  if (typeof mode === 'number' && Number.isFinite(mode)) return `${Math.round(mode * 100)}%`;
  return t(MODE_KEYS[String(mode)] ?? 'toolbar.zoom.auto');
}
