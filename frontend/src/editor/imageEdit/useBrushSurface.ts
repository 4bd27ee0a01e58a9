import { useCallback, useEffect, useLayoutEffect, useRef, useState, type PointerEvent, type RefObject } from 'react';
import { brushCursor, brushDiameter, clamp01, displaySize, drawStrokes, keepsPoint, type BrushStroke, type Size } from './brush';
import type { BrushSettings } from './useBrushSettings';
import type { EditSession } from './useEditSession';
import { loadReadableImage, pixelHex } from './surfaces';

interface SurfaceInput {
  session: EditSession;
  live: RefObject<EditSession>;
  brush: BrushSettings;
  busy: boolean;
  // A finished stroke, to be added to the session.
  onStroke(stroke: BrushStroke): void;
}

const pointFrom = (event: PointerEvent<HTMLCanvasElement>) => {
  const box = event.currentTarget.getBoundingClientRect();
  return { u: (event.clientX - box.left) / box.width, v: (event.clientY - box.top) / box.height };
};

// The picture fitted into the stage with the strokes drawn over it, and the pointer drawing them.
export function useBrushSurface({ session, live, brush, busy, onStroke }: SurfaceInput) {
  const [image, setImage] = useState<{ url: string; element: HTMLImageElement; natural: Size } | null>(null);
  const [stageSize, setStageSize] = useState<Size | null>(null);
  const stage = useRef<HTMLDivElement>(null);
  const base = useRef<HTMLCanvasElement>(null);
  const overlay = useRef<HTMLCanvasElement>(null);
  const drawing = useRef<BrushStroke | null>(null);

  // The current picture, with readable pixels; a late answer for an older picture is dropped.
  useEffect(() => {
    let current = true;
    const url = session.currentUrl;
    void loadReadableImage(url).then((element) => {
      if (current && element) setImage({ url, element, natural: { width: element.naturalWidth, height: element.naturalHeight } });
    });
    return () => {
      current = false;
    };
  }, [session.currentUrl]);

  useLayoutEffect(() => {
    const node = stage.current;
    if (!node) return;
    const observer = new ResizeObserver(() => setStageSize({ width: node.clientWidth, height: node.clientHeight }));
    observer.observe(node);
    return () => observer.disconnect();
  }, []);

  const natural = image && image.url === session.currentUrl ? image.natural : null;
  const shown = natural && stageSize ? displaySize(natural, stageSize) : null;

  useEffect(() => {
    const canvas = base.current;
    if (!canvas || !shown || !image) return;
    canvas.getContext('2d')?.drawImage(image.element, 0, 0, shown.width, shown.height);
  }, [image, shown?.width, shown?.height]); // eslint-disable-line react-hooks/exhaustive-deps

  const redraw = useCallback(() => {
    const canvas = overlay.current;
    const ctx = canvas?.getContext('2d');
    if (!canvas || !ctx) return;
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    const strokes = drawing.current ? [...live.current.strokes, drawing.current] : live.current.strokes;
    drawStrokes(ctx, strokes, { width: canvas.width, height: canvas.height });
  }, [live]);

  useEffect(redraw, [redraw, session.strokes, shown?.width, shown?.height]);

  const onPointerDown = (event: PointerEvent<HTMLCanvasElement>) => {
    if (busy || event.button !== 0) return;
    const { u, v } = pointFrom(event);
    if (brush.eyedropper) {
      const hex = image && natural ? pixelHex(image.element, natural, u, v) : undefined;
      if (hex) brush.pickColor(hex);
      return;
    }
    event.currentTarget.setPointerCapture(event.pointerId);
    drawing.current = { points: [{ x: clamp01(u), y: clamp01(v) }], size: brush.size, color: brush.color, opacity: brush.opacity };
    redraw();
  };

  const onPointerMove = (event: PointerEvent<HTMLCanvasElement>) => {
    const stroke = drawing.current;
    if (!stroke) return;
    const { u, v } = pointFrom(event);
    const point = { x: clamp01(u), y: clamp01(v) };
    if (!keepsPoint(stroke.points[stroke.points.length - 1], point)) return;
    stroke.points.push(point);
    redraw();
  };

  const endStroke = () => {
    const stroke = drawing.current;
    if (!stroke) return;
    drawing.current = null;
    onStroke(stroke);
  };

  const cursor = busy || !shown ? 'default' : brush.eyedropper ? 'crosshair' : brushCursor(brushDiameter(brush.size, shown), brush.color, brush.opacity);
  const pointer = { onPointerDown, onPointerMove, onPointerUp: endStroke, onPointerCancel: endStroke, onLostPointerCapture: endStroke };
  return { stage, base, overlay, image, natural, shown, cursor, pointer };
}
