import { Redo2, Undo2, ZoomIn, ZoomOut } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import type { EditorController } from '../../editor/actions/editorController';
import type { EditorState } from '../../editor/actions/editorState';
import type { ZoomMode } from '../../editor/canvas/zoomFit';
import { Button } from '../../app/ui/Button';

const MODES: { mode: ZoomMode; key: string }[] = [
  { mode: 'auto', key: 'toolbar.zoom.auto' },
  { mode: 'fit', key: 'toolbar.zoom.fit' },
  { mode: 'fit-width', key: 'toolbar.zoom.fitWidth' },
  { mode: 'fit-height', key: 'toolbar.zoom.fitHeight' },
];
const SCALES = [0.5, 1, 2];

// The editor's commands above the canvas: history, zoom, rulers, save and export.
export function EditorToolbar({ controller, state, showRulers }: { controller: EditorController; state: EditorState; showRulers: boolean }) {
  const { t } = useTranslation();
  const modeValue = String(state.zoomMode);
  return (
    <div className="flex h-11 shrink-0 items-center gap-1 border-b bg-background px-2" role="toolbar">
      <Button variant="ghost" size="icon" aria-label={t('toolbar.undo')} title={t('toolbar.undo')} disabled={!state.canUndo} onClick={() => controller.undo()}>
        <Undo2 />
      </Button>
      <Button variant="ghost" size="icon" aria-label={t('toolbar.redo')} title={t('toolbar.redo')} disabled={!state.canRedo} onClick={() => controller.redo()}>
        <Redo2 />
      </Button>
      <span className="mx-2 h-5 w-px bg-border" />
      <Button variant="ghost" size="icon" aria-label={t('toolbar.zoomOut')} title={t('toolbar.zoomOut')} disabled={!state.ready} onClick={() => void controller.dispatch('zoomOut')}>
        <ZoomOut />
      </Button>
      <select
        aria-label={`${Math.round(state.zoomScale * 100)}%`}
        className="h-8 rounded-md border bg-background px-2 text-sm"
        value={modeValue}
        disabled={!state.ready}
        onChange={(e) => {
          const value = e.target.value;
          void controller.dispatch('setZoomMode', SCALES.includes(Number(value)) ? Number(value) : (value as ZoomMode));
        }}
      >
        {typeof state.zoomMode === 'number' && !SCALES.includes(state.zoomMode) && <option value={modeValue}>{Math.round(state.zoomScale * 100)}%</option>}
        {MODES.map(({ mode, key }) => (
          <option key={String(mode)} value={String(mode)}>
            {t(key)}
          </option>
        ))}
        {SCALES.map((scale) => (
          <option key={scale} value={String(scale)}>{`${scale * 100}%`}</option>
        ))}
      </select>
      <span className="w-12 text-center text-xs tabular-nums text-muted-foreground" data-testid="zoom-scale">
        {Math.round(state.zoomScale * 100)}%
      </span>
      <Button variant="ghost" size="icon" aria-label={t('toolbar.zoomIn')} title={t('toolbar.zoomIn')} disabled={!state.ready} onClick={() => void controller.dispatch('zoomIn')}>
        <ZoomIn />
      </Button>
      <label className="ml-2 flex items-center gap-1 text-sm">
        <input type="checkbox" checked={showRulers} disabled={!state.ready} onChange={(e) => void controller.dispatch('setShowRulers', e.target.checked)} />
        {t('properties.showRulers')}
      </label>
      <span className="flex-1" />
      <Button variant="outline" size="sm" disabled={!state.ready || state.isSaving} onClick={() => void controller.exportImage('png')}>
        {t('toolbar.exportPng')}
      </Button>
      <Button variant="outline" size="sm" disabled={!state.ready || state.isSaving} onClick={() => void controller.exportImage('jpg')}>
        {t('toolbar.exportJpg')}
      </Button>
      <Button variant="outline" size="sm" disabled={!state.ready || state.isSaving} onClick={() => void controller.exportImage('webp')}>
        {t('toolbar.exportWebp')}
      </Button>
      <Button size="sm" disabled={!state.ready || state.isSaving} onClick={() => void controller.saveProject()}>
        {t('toolbar.save')}
      </Button>
    </div>
  );
}
