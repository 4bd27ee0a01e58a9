import { Menu } from '@base-ui/react/menu';
import { ChevronDown, Redo2, Save, Undo2, ZoomIn, ZoomOut } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Button, buttonClass } from '../../ui/Button';
import { MENU_ITEM, MENU_POPUP } from '../../ui/menuParts';
import type { EditorController } from '../actions/editorController';
import type { EditorState } from '../actions/editorState';
import { ZOOM_CHOICES, zoomLabel } from './zoomLabel';

const EXPORTS = [
  { format: 'png', key: 'toolbar.exportPng' },
  { format: 'jpg', key: 'toolbar.exportJpg' },
  { format: 'webp', key: 'toolbar.exportWebp' },
] as const;

// Above the canvas: history, zoom and the save menu. The zoom buttons change the scale, not the mode shown.
export function EditorToolbar({ controller, state, fileName }: { controller: EditorController; state: EditorState; fileName: string }) {
  const { t } = useTranslation();
  const saveDisabled = !state.ready || state.isSaving;
  return (
    <div className="flex h-12 shrink-0 items-center gap-1 border-b bg-background px-2" role="toolbar" aria-label={fileName}>
      <span className="sr-only">{fileName}</span>
      <Button variant="ghost" size="icon" aria-label={t('toolbar.undo')} title={t('toolbar.undo')} disabled={!state.canUndo} onClick={() => controller.undo()}>
        <Undo2 />
      </Button>
      <Button variant="ghost" size="icon" aria-label={t('toolbar.redo')} title={t('toolbar.redo')} disabled={!state.canRedo} onClick={() => controller.redo()}>
        <Redo2 />
      </Button>
      <span className="flex flex-1 items-center justify-center gap-1">
        <Button variant="ghost" size="icon" aria-label={t('toolbar.zoomOut')} title={t('toolbar.zoomOut')} disabled={!state.ready} onClick={() => void controller.dispatch('zoomOut')}>
          <ZoomOut />
        </Button>
        <Menu.Root>
          <Menu.Trigger className={buttonClass('outline', 'sm', 'min-w-24 justify-between')} disabled={!state.ready} data-testid="zoom-mode" data-scale={state.zoomScale}>
            {zoomLabel(state.zoomMode, t)}
            <ChevronDown />
          </Menu.Trigger>
          <Menu.Portal>
            <Menu.Positioner align="center" sideOffset={4} className="z-50">
              <Menu.Popup className={MENU_POPUP}>
                {ZOOM_CHOICES.map(({ mode }) => (
                  <Menu.Item key={String(mode)} className={MENU_ITEM} data-current={mode === state.zoomMode || undefined} onClick={() => void controller.dispatch('setZoomMode', mode)}>
                    {zoomLabel(mode, t)}
                  </Menu.Item>
                ))}
              </Menu.Popup>
            </Menu.Positioner>
          </Menu.Portal>
        </Menu.Root>
        <Button variant="ghost" size="icon" aria-label={t('toolbar.zoomIn')} title={t('toolbar.zoomIn')} disabled={!state.ready} onClick={() => void controller.dispatch('zoomIn')}>
          <ZoomIn />
        </Button>
      </span>
      <Menu.Root>
        <Menu.Trigger className={buttonClass('default', 'sm')}>
          <Save />
          {t('toolbar.save')}
          <ChevronDown />
        </Menu.Trigger>
        <Menu.Portal>
          <Menu.Positioner align="end" sideOffset={4} className="z-50">
            <Menu.Popup className={MENU_POPUP}>
              {EXPORTS.map(({ format, key }) => (
                <Menu.Item key={format} className={MENU_ITEM} disabled={saveDisabled} onClick={() => void controller.exportImage(format)}>
                  {t(key)}
                </Menu.Item>
              ))}
              <Menu.Item className={MENU_ITEM} disabled={saveDisabled} onClick={() => void controller.saveProject()}>
                {t('toolbar.saveProject')}
              </Menu.Item>
            </Menu.Popup>
          </Menu.Positioner>
        </Menu.Portal>
      </Menu.Root>
    </div>
  );
}
