import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import type { AiEditRun } from './AiEditBox';
import { maskSize, type BrushStroke } from './brush';
import { editFilePath, sourcePathOf, workFolder, writeEditFile } from './editFiles';
import type { ImageEngine } from './imageEngine';
import { colourCompositePng, loadReadableImage, maskJpeg } from './surfaces';
import { useBrushSettings, type BrushMode } from './useBrushSettings';
import { useBrushSurface } from './useBrushSurface';
import { useBusyWork } from './useBusyWork';
import { useEraseEngine } from './useEraseEngine';
import { acceptResult, freshSession, restoreStart, stepBack, useEditSession } from './useEditSession';

export interface ImageEditInput {
  imageUrl: string;
  workDir: string | undefined;
  engine: ImageEngine;
  onOpenChange(open: boolean): void;
  onComplete(path: string): Promise<void> | void;
}

// The open image-edit dialog: the session of results, the brush and its surface, the engine's erase,
// cloud edits and Confirm, each run under one busy state.
export function useImageEdit({ imageUrl, workDir, engine, onOpenChange, onComplete }: ImageEditInput) {
  const { t } = useTranslation();
  const { session, live, update } = useEditSession(imageUrl);
  const brush = useBrushSettings();
  const work = useBusyWork();
  const { inpaintReady, inpaintModel } = useEraseEngine(engine, imageUrl, workDir);
  const erasing = useRef(false);
  const surface = useBrushSurface({ session, live, brush, busy: Boolean(work.busy), onStroke: (stroke) => strokeEnded(stroke) });
  const { natural } = surface;

  // Opening (or a new picture or work folder while open) starts afresh.
  useEffect(() => {
    let current = true;
    update(() => freshSession(imageUrl));
    brush.reset();
    work.reset();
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
    // `update`, `brush.reset` and `work.reset` only set state and never change meaning.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [imageUrl, workDir]);

  // Escape is swallowed while busy and turns an active eyedropper off.
  const { busy } = work;
  const { eyedropper, setEyedropper } = brush;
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
  }, [busy, eyedropper, setEyedropper, onOpenChange]);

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
      work.setError(t('imageEdit.inpaintNotReady'));
      return;
    }
    erasing.current = true;
    await work.run(
      t('imageEdit.erasing'),
      async () => {
        const folder = await workFolder(workDir);
        const source = await currentSourcePath(folder);
        if (/\.svg$/i.test(source)) throw new Error(t('imageEdit.unsupportedFormat'));
        const mask = await maskJpeg(live.current.strokes, maskSize(inpaintModel, natural));
        if (!mask) throw new Error(t('imageEdit.maskExportFailed'));
        const maskPath = await writeEditFile(folder, 'edit_mask', mask);
        const output = await engine.inpaint(source, maskPath, editFilePath(folder, 'inpaint'), inpaintModel);
        update((old) => acceptResult(old, output));
      },
      t('imageEdit.eraseFailed'),
    );
    erasing.current = false;
  };

  function strokeEnded(stroke: BrushStroke) {
    update((old) => ({ ...old, strokes: [...old.strokes, stroke] }));
    if (brush.mode === 'erase') void erase();
  }

  const runAiEdit: AiEditRun = async (text, run) => {
    if (!workDir) return;
    await work.run(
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
    await work.run(
      t('imageEdit.confirming'),
      async () => {
        let path = pending;
        if (brush.mode === 'color' && strokes.length > 0) {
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

  const switchMode = (next: BrushMode) => {
    if (brush.switchMode(next)) update((old) => ({ ...old, strokes: [] }));
  };

  const undo = () => {
    if (busy) return;
    if (brush.mode === 'color') update((old) => ({ ...old, strokes: old.strokes.slice(0, -1) }));
    else update(stepBack);
  };

  const restore = () => {
    work.setError(null);
    update(restoreStart);
  };

  const colour = brush.mode === 'color';
  return {
    session,
    brush,
    surface,
    busy,
    error: work.error,
    setError: work.setError,
    inpaintReady,
    canUndo: colour ? session.strokes.length > 0 : session.history.length > 1,
    canConfirm: !busy && (colour ? session.strokes.length > 0 || Boolean(session.pending) : Boolean(session.pending)),
    showRestore: session.currentUrl !== session.startUrl || Boolean(session.pending) || session.history.length > 1,
    switchMode,
    undo,
    restore,
    confirm,
    runAiEdit,
  };
}

export type ImageEdit = ReturnType<typeof useImageEdit>;
