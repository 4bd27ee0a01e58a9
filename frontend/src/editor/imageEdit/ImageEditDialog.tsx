import { Pipette, RotateCcw, Undo2, X } from 'lucide-react';
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type PointerEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { getAppConfig, getEngineWarmupStatus } from '../../backend/commands';
import { inpaintImageLocal } from './localInpaint';
import { Button } from '../../ui/Button';
import { Spinner } from '../../ui/Spinner';
import { useRuntimeFlags } from '../../cloud/runtimeFlags';
import { AiEditBox, type AiEditRun } from './AiEditBox';
import { BRUSH, brushCursor, brushDiameter, clamp01, displaySize, drawStrokes, keepsPoint, maskSize, type BrushStroke, type Size } from './brush';
import { editFilePath, sourcePathOf, workFolder, writeEditFile } from './editFiles';
import { colourCompositePng, loadReadableImage, maskJpeg, pixelHex } from './surfaces';
import { acceptResult, freshSession, restoreStart, stepBack, useEditSession } from './useEditSession';

type Mode = 'erase' | 'color';

export interface ImageEditDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  imageUrl: string;
  elementName: string;
  workDir: string | undefined;
  onComplete(path: string): Promise<void> | void;
}

// Kept between openings of the dialog.
const kept = { size: BRUSH.size.initial as number, color: BRUSH.color as string };

const messageOf = (error: unknown) => (error instanceof Error ? error.message : typeof error === 'string' ? error : '').trim();

// Two frames and a zero timer, so the busy layer is on screen before heavy work starts.
const painted = () =>
  new Promise<void>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0))));

const MIN_BUSY_MS = 150;

export function ImageEditDialog(props: ImageEditDialogProps) {
  return props.open ? <OpenDialog {...props} /> : null;
}

function OpenDialog({ onOpenChange, imageUrl, elementName, workDir, onComplete }: ImageEditDialogProps) {
  const { t } = useTranslation();
  const flags = useRuntimeFlags();
  const { session, live, update } = useEditSession(imageUrl);
  const [mode, setMode] = useState<Mode>('erase');
  const [eyedropper, setEyedropper] = useState(false);
  const [size, setSize] = useState(kept.size);
  const [color, setColor] = useState(kept.color);
  const [opacity, setOpacity] = useState<number>(BRUSH.eraseOpacity.initial);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState<string | null>(null);
  const [inpaintReady, setInpaintReady] = useState(true);
  const [inpaintModel, setInpaintModel] = useState('lama');
  const [image, setImage] = useState<{ url: string; element: HTMLImageElement; natural: Size } | null>(null);
  const [stageSize, setStageSize] = useState<Size | null>(null);
  const stage = useRef<HTMLDivElement>(null);
  const base = useRef<HTMLCanvasElement>(null);
  const overlay = useRef<HTMLCanvasElement>(null);
  const drawing = useRef<BrushStroke | null>(null);
  const erasing = useRef(false);

  useEffect(() => {
    kept.size = size;
    kept.color = color;
  }, [size, color]);

  // Opening (or a new picture or work folder while open) starts afresh.
  useEffect(() => {
    let current = true;
    update(() => freshSession(imageUrl));
    setMode('erase');
    setEyedropper(false);
    setOpacity(BRUSH.eraseOpacity.initial);
    setError(null);
    setBusy(null);
    setInpaintReady(true);
    setInpaintModel('lama');
    getEngineWarmupStatus().then(
      (status) => current && setInpaintReady(status.inpaintReady === true),
      () => current && setInpaintReady(false),
    );
    getAppConfig().then(
      (config) => current && setInpaintModel(config.inpaintModel || 'lama'),
      () => undefined,
    );
    if (workDir) {
      // A result accepted meanwhile stays the current picture; only the start is learnt late.
      sourcePathOf(imageUrl, workDir).then(
        (path) => current && update((old) => ({ ...old, startSource: path, currentSource: old.currentSource ?? path })),
        () => undefined,
      );
    }
    return () => {
      current = false;
    };
    // `update` writes through a ref and never changes meaning.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [imageUrl, workDir]);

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

  // Escape is swallowed while busy and turns an active eyedropper off.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      if (busy || eyedropper) {
        event.preventDefault();
        event.stopPropagation();
        if (!busy) setEyedropper(false);
        return;
      }
      onOpenChange(false);
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [busy, eyedropper, onOpenChange]);

  const runBusy = async (text: string, work: () => Promise<void>, fallback: string) => {
    const started = performance.now();
    setError(null);
    setBusy(text);
    await painted();
    try {
      await work();
    } catch (failure) {
      setError(messageOf(failure) || fallback);
    } finally {
      const left = MIN_BUSY_MS - (performance.now() - started);
      if (left > 0) await new Promise((resolve) => setTimeout(resolve, left));
      setBusy(null);
    }
  };

  const currentSourcePath = async (folder: string): Promise<string> => {
    const known = live.current.currentSource;
    if (known) return known;
    const path = await sourcePathOf(live.current.currentUrl, folder);
    update((old) => ({ ...old, currentSource: path }));
    return path;
  };

  const erase = async () => {
    if (!workDir || !natural || erasing.current) return;
    if (!inpaintReady) {
      setError(t('imageEdit.inpaintNotReady'));
      return;
    }
    erasing.current = true;
    await runBusy(
      t('imageEdit.erasing'),
      async () => {
        const folder = await workFolder(workDir);
        const source = await currentSourcePath(folder);
        if (/\.svg$/i.test(source)) throw new Error(t('imageEdit.unsupportedFormat'));
        const mask = await maskJpeg(live.current.strokes, maskSize(inpaintModel, natural));
        if (!mask) throw new Error(t('imageEdit.maskExportFailed'));
        const maskPath = await writeEditFile(folder, 'edit_mask', mask);
        const output = await inpaintImageLocal(source, maskPath, editFilePath(folder, 'inpaint'), inpaintModel);
        update((old) => acceptResult(old, output));
      },
      t('imageEdit.eraseFailed'),
    );
    erasing.current = false;
  };

  const runAiEdit: AiEditRun = async (text, run) => {
    if (!workDir) return;
    await runBusy(
      text,
      async () => {
        const folder = await workFolder(workDir);
        const source = await currentSourcePath(folder);
        const strokes = live.current.strokes;
        // Painted strokes that give no mask must not become an edit (and a charge) of the whole picture.
        const mask = strokes.length > 0 ? natural && (await maskJpeg(strokes, natural)) : undefined;
        if (strokes.length > 0 && !mask) throw new Error(t('imageEdit.maskExportFailed'));
        const maskPath = mask ? await writeEditFile(folder, 'edit_mask', mask) : undefined;
        const output = await run({ imagePath: source, maskPath, folder });
        update((old) => acceptResult(old, output));
      },
      t('imageEdit.aiEditFailed'),
    );
  };

  const confirm = async () => {
    const { strokes, pending } = live.current;
    await runBusy(
      t('imageEdit.confirming'),
      async () => {
        let path = pending;
        if (mode === 'color' && strokes.length > 0) {
          if (!workDir || !natural) throw new Error(t('imageEdit.workDirRequired'));
          const blob = await colourCompositePng(await loadReadableImage(live.current.currentUrl), strokes, natural);
          if (!blob) throw new Error(t('imageEdit.colorBrushExportFailed'));
          path = await writeEditFile(await workFolder(workDir), 'color_brush', blob);
        }
        if (!path) return;
        await onComplete(path);
        onOpenChange(false);
      },
      t('imageEdit.confirmFailed'),
    );
  };

  const pointFrom = (event: PointerEvent<HTMLCanvasElement>) => {
    const box = event.currentTarget.getBoundingClientRect();
    return { u: (event.clientX - box.left) / box.width, v: (event.clientY - box.top) / box.height };
  };

  const onPointerDown = (event: PointerEvent<HTMLCanvasElement>) => {
    if (busy || event.button !== 0) return;
    const { u, v } = pointFrom(event);
    if (eyedropper) {
      const hex = image && natural ? pixelHex(image.element, natural, u, v) : undefined;
      if (hex) {
        setColor(hex);
        setEyedropper(false);
      }
      return;
    }
    event.currentTarget.setPointerCapture(event.pointerId);
    drawing.current = { points: [{ x: clamp01(u), y: clamp01(v) }], size, color, opacity };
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
    update((old) => ({ ...old, strokes: [...old.strokes, stroke] }));
    if (mode === 'erase') void erase();
  };

  const switchMode = (next: Mode) => {
    if (next === mode) return;
    setMode(next);
    setEyedropper(false);
    setOpacity(next === 'color' ? BRUSH.colorOpacity.initial : BRUSH.eraseOpacity.initial);
    update((old) => ({ ...old, strokes: [] }));
  };

  const undo = () => {
    if (busy) return;
    if (mode === 'color') update((old) => ({ ...old, strokes: old.strokes.slice(0, -1) }));
    else update(stepBack);
  };

  const opacityRange = mode === 'color' ? BRUSH.colorOpacity : BRUSH.eraseOpacity;
  const canUndo = mode === 'color' ? session.strokes.length > 0 : session.history.length > 1;
  const canConfirm = !busy && (mode === 'color' ? session.strokes.length > 0 || Boolean(session.pending) : Boolean(session.pending));
  const showRestore = session.currentUrl !== session.startUrl || Boolean(session.pending) || session.history.length > 1;
  const cursor = busy || !shown ? 'default' : eyedropper ? 'crosshair' : brushCursor(brushDiameter(size, shown), color, opacity);

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/60" onKeyDown={(event) => event.stopPropagation()}>
      <div role="dialog" aria-modal="true" aria-label={t('imageEdit.title')} className="relative flex h-[92vh] max-h-[880px] w-[96vw] max-w-[72rem] flex-col overflow-hidden rounded-lg border bg-background text-foreground shadow-xl">
        <header className="flex items-center gap-3 border-b px-4 py-3">
          <div className="min-w-0 flex-1">
            <h2 className="text-base font-semibold">{t('imageEdit.title')}</h2>
            <p className="truncate text-xs text-muted-foreground">{elementName}</p>
          </div>
          <Button variant="ghost" size="icon" aria-label={t('imageEdit.close')} title={t('imageEdit.close')} disabled={Boolean(busy)} onClick={() => !busy && onOpenChange(false)}>
            <X />
          </Button>
        </header>
        {error && (
          <p role="alert" className="border-b bg-destructive/10 px-4 py-2 text-sm text-destructive">
            {error}
          </p>
        )}
        <div className="flex min-h-0 flex-1 flex-col md:flex-row">
          <div ref={stage} className="relative flex min-h-[300px] min-w-0 flex-1 items-center justify-center overflow-hidden bg-muted/40 p-3" data-testid="image-edit-stage">
            {showRestore && (
              <Button variant="secondary" size="sm" className="absolute left-3 top-3 z-10" disabled={Boolean(busy)} onClick={() => (setError(null), update(restoreStart))}>
                <RotateCcw />
                {t('imageEdit.restoreOriginal')}
              </Button>
            )}
            {shown ? (
              <div className="relative" style={{ width: shown.width, height: shown.height }}>
                <canvas ref={base} width={shown.width} height={shown.height} className="absolute inset-0" />
                <canvas
                  ref={overlay}
                  width={shown.width}
                  height={shown.height}
                  className="absolute inset-0 touch-none"
                  style={{ cursor }}
                  data-testid="image-edit-canvas"
                  onPointerDown={onPointerDown}
                  onPointerMove={onPointerMove}
                  onPointerUp={endStroke}
                  onPointerCancel={endStroke}
                  onLostPointerCapture={endStroke}
                />
              </div>
            ) : (
              <span className="flex items-center gap-2 text-sm text-muted-foreground">
                <Spinner /> {t('imageEdit.loadingImage')}
              </span>
            )}
          </div>
          <aside className="w-full shrink-0 space-y-4 overflow-y-auto border-t p-4 md:w-[280px] md:border-l md:border-t-0">
            <div role="radiogroup" aria-label={t('imageEdit.title')} className="flex rounded-md border p-0.5">
              {(['erase', 'color'] as const).map((entry) => (
                <button key={entry} type="button" role="radio" aria-checked={mode === entry} disabled={Boolean(busy)} className="h-8 flex-1 rounded-sm text-sm aria-checked:bg-secondary aria-checked:font-medium" onClick={() => switchMode(entry)}>
                  {t(entry === 'erase' ? 'imageEdit.brushTabErase' : 'imageEdit.brushTabColor')}
                </button>
              ))}
            </div>
            <label className="block space-y-1 text-xs">
              <span>{t('imageEdit.brushSize')}</span>
              <input type="range" aria-label={t('imageEdit.brushSize')} className="w-full" disabled={Boolean(busy)} min={BRUSH.size.min} max={BRUSH.size.max} step={BRUSH.size.step} value={size} onChange={(event) => setSize(Number(event.target.value))} />
            </label>
            <div className="space-y-1 text-xs">
              <label className="flex items-center gap-2">
                <span className="flex-1">{t('imageEdit.brushColor')}</span>
                <input
                  type="color"
                  aria-label={t('imageEdit.brushColor')}
                  disabled={Boolean(busy)}
                  value={color}
                  onChange={(event) => {
                    setColor(event.target.value);
                    setEyedropper(false);
                  }}
                />
                {mode === 'color' && (
                  <Button variant={eyedropper ? 'secondary' : 'outline'} size="icon" className="size-8" aria-pressed={eyedropper} aria-label={t('imageEdit.eyedropper')} title={t('imageEdit.eyedropperHint')} disabled={Boolean(busy)} onClick={() => setEyedropper((on) => !on)}>
                    <Pipette />
                  </Button>
                )}
              </label>
              {mode === 'color' && eyedropper && <p className="text-muted-foreground">{t('imageEdit.eyedropperHint')}</p>}
            </div>
            <label className="block space-y-1 text-xs">
              <span>{t('imageEdit.brushOpacity')}</span>
              <input type="range" aria-label={t('imageEdit.brushOpacity')} className="w-full" disabled={Boolean(busy)} min={opacityRange.min} max={opacityRange.max} step={opacityRange.step} value={opacity} onChange={(event) => setOpacity(Number(event.target.value))} />
            </label>
            <div className="flex gap-2">
              <Button variant="outline" size="icon" aria-label={t('imageEdit.undo')} title={t('imageEdit.undo')} disabled={Boolean(busy) || !canUndo} onClick={undo}>
                <Undo2 />
              </Button>
              <Button className="flex-1" disabled={!canConfirm} onClick={() => void confirm()}>
                {t('imageEdit.confirm')}
              </Button>
            </div>
            {mode === 'erase' && !inpaintReady && <p className="text-xs text-muted-foreground">{t('imageEdit.inpaintNotReady')}</p>}
            {flags.showImageAiEdit && <AiEditBox busy={Boolean(busy)} hasWorkDir={Boolean(workDir)} onError={setError} onRun={runAiEdit} />}
          </aside>
        </div>
        {busy && (
          <div className="absolute inset-0 z-20 flex items-center justify-center gap-2 bg-background/70 text-sm" data-testid="image-edit-busy">
            <Spinner /> {busy}
          </div>
        )}
      </div>
    </div>
  );
}
