import { Pipette, Undo2 } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button';
import { BRUSH } from './brush';
import type { ImageEdit } from './useImageEdit';

// Mode, size, colour and opacity of the brush, with Undo and Confirm.
export function BrushControls({ edit }: { edit: ImageEdit }) {
  const { t } = useTranslation();
  const { brush } = edit;
  const busy = Boolean(edit.busy);
  const range = brush.opacityRange;
  return (
    <>
      <div role="radiogroup" aria-label={t('imageEdit.title')} className="flex rounded-md border p-0.5">
        {(['erase', 'color'] as const).map((entry) => (
          <button key={entry} type="button" role="radio" aria-checked={brush.mode === entry} disabled={busy} className="h-8 flex-1 rounded-sm text-sm aria-checked:bg-secondary aria-checked:font-medium" onClick={() => edit.switchMode(entry)}>
            {t(entry === 'erase' ? 'imageEdit.brushTabErase' : 'imageEdit.brushTabColor')}
          </button>
        ))}
      </div>
      <label className="block space-y-1 text-xs">
        <span>{t('imageEdit.brushSize')}</span>
        <input type="range" aria-label={t('imageEdit.brushSize')} className="w-full" disabled={busy} min={BRUSH.size.min} max={BRUSH.size.max} step={BRUSH.size.step} value={brush.size} onChange={(event) => brush.setSize(Number(event.target.value))} />
      </label>
      <div className="space-y-1 text-xs">
        <label className="flex items-center gap-2">
          <span className="flex-1">{t('imageEdit.brushColor')}</span>
          <input type="color" aria-label={t('imageEdit.brushColor')} disabled={busy} value={brush.color} onChange={(event) => brush.pickColor(event.target.value)} />
          {brush.mode === 'color' && (
            <Button variant={brush.eyedropper ? 'secondary' : 'outline'} size="icon" className="size-8" aria-pressed={brush.eyedropper} aria-label={t('imageEdit.eyedropper')} title={t('imageEdit.eyedropperHint')} disabled={busy} onClick={() => brush.setEyedropper((on) => !on)}>
              <Pipette />
            </Button>
          )}
        </label>
        {brush.mode === 'color' && brush.eyedropper && <p className="text-muted-foreground">{t('imageEdit.eyedropperHint')}</p>}
      </div>
      <label className="block space-y-1 text-xs">
        <span>{t('imageEdit.brushOpacity')}</span>
        <input type="range" aria-label={t('imageEdit.brushOpacity')} className="w-full" disabled={busy} min={range.min} max={range.max} step={range.step} value={brush.opacity} onChange={(event) => brush.setOpacity(Number(event.target.value))} />
      </label>
      <div className="flex gap-2">
        <Button variant="outline" size="icon" aria-label={t('imageEdit.undo')} title={t('imageEdit.undo')} disabled={busy || !edit.canUndo} onClick={edit.undo}>
          <Undo2 />
        </Button>
        <Button className="flex-1" disabled={!edit.canConfirm} onClick={() => void edit.confirm()}>
          {t('imageEdit.confirm')}
        </Button>
      </div>
      {brush.mode === 'erase' && !edit.inpaintReady && <p className="text-xs text-muted-foreground">{t('imageEdit.inpaintNotReady')}</p>}
    </>
  );
}
