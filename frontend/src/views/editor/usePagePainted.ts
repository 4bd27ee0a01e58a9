import { useEffect, useState } from 'react';
import { pageImageSettled } from '../../editor/canvas/warmup';
import { afterNextPaint } from '../../ui/afterNextPaint';

// A picture that has not come by then (a stalled read) keeps the panels waiting no longer.
const PICTURE_WAIT_MS = 1500;

// True from the frame after the first one that can show the open page's picture: what sits beside
// the canvas is built then, so its render, style and layout do not stand before the canvas's first
// frame. It stays true when the view loads another project.
export function usePagePainted(ready: boolean): boolean {
  const [painted, setPainted] = useState(false);
  useEffect(() => {
    if (!ready || painted) return undefined;
    let current = true;
    const cap = new Promise<void>((resolve) => setTimeout(resolve, PICTURE_WAIT_MS));
    void Promise.race([pageImageSettled(), cap]).then(() => afterNextPaint(() => current && setPainted(true)));
    return () => {
      current = false;
    };
  }, [ready, painted]);
  return painted;
}
