// Where the colour popover goes: under its trigger, right edges aligned, or above when it would overflow.

export const POPOVER_HEIGHT = 400;

export interface Rect {
  top: number;
  bottom: number;
  right: number;
}

export function popoverPlacement(trigger: Rect, window: { width: number; height: number }): { top: number; left: number; width: number } {
  const width = Math.min(280, window.width - 16);
  let top = trigger.bottom + 4;
  if (top + POPOVER_HEIGHT > window.height - 8) top = Math.max(8, trigger.top - POPOVER_HEIGHT - 4);
  const left = Math.min(Math.max(8, trigger.right - width), window.width - width - 8);
  return { top, left, width };
}
