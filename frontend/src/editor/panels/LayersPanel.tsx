import { ArrowDown, ArrowUp, Eye, EyeOff, Image as ImageIcon, Layers, Lock, LockOpen, Smile, Square, Star, Trash2, Type, type LucideIcon } from 'lucide-react';
import type { MouseEvent, ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import type { EditorController } from '../actions/editorController';
import type { LayerEntry, LayerType } from '../model/layers';

const ICONS: Partial<Record<LayerType, LucideIcon>> = { image: ImageIcon, text: Type, sticker: Smile, star: Star, group: Layers, frame: Layers };

function IconButton({ label, disabled, onClick, children }: { label: string; disabled?: boolean; onClick(): void; children: ReactNode }) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      disabled={disabled}
      className="flex size-7 items-center justify-center rounded hover:bg-accent disabled:opacity-40"
      onClick={(e: MouseEvent) => (e.stopPropagation(), onClick())}
    >
      {children}
    </button>
  );
}

export function LayersPanel({ controller, layers, selectedId }: { controller: EditorController; layers: LayerEntry[]; selectedId: string | null }) {
  const { t } = useTranslation();
  if (layers.length === 0) return <p className="text-sm text-muted-foreground">{t('panels.layers.empty')}</p>;
  return (
    <ul className="flex flex-col gap-2">
      {layers.map((layer, index) => {
        const Icon = ICONS[layer.type] ?? Square;
        const selected = layer.id === selectedId;
        return (
          <li
            key={layer.id}
            tabIndex={0}
            aria-current={selected}
            onClick={() => void controller.dispatch('selectLayer', layer.id)}
            // Only the row's own keys select it; Enter and Space on its buttons press those buttons.
            onKeyDown={(e) => e.target === e.currentTarget && (e.key === 'Enter' || e.key === ' ') && (e.preventDefault(), void controller.dispatch('selectLayer', layer.id))}
            className={`flex flex-col gap-1 rounded-md border p-2 ${selected ? 'border-primary ring-1 ring-primary' : ''} ${layer.visible ? '' : 'opacity-60'} ${layer.locked ? 'text-muted-foreground' : ''}`}
          >
            <span className={`flex items-center gap-2 text-sm ${selected ? 'font-semibold' : ''}`}>
              <Icon className="size-4 shrink-0" />
              <span className="truncate">{layer.name}</span>
            </span>
            <span className="flex gap-1">
              <IconButton label={t(layer.visible ? 'panels.layers.hide' : 'panels.layers.show')} onClick={() => void controller.dispatch('setLayerVisible', layer.id, !layer.visible)}>
                {layer.visible ? <Eye className="size-4" /> : <EyeOff className="size-4" />}
              </IconButton>
              <IconButton label={t(layer.locked ? 'panels.layers.unlock' : 'panels.layers.lock')} onClick={() => void controller.dispatch('setLayerLocked', layer.id, !layer.locked)}>
                {layer.locked ? <Lock className="size-4" /> : <LockOpen className="size-4" />}
              </IconButton>
              <IconButton label={t('panels.layers.moveUp')} disabled={index === 0 || layer.locked} onClick={() => void controller.dispatch('moveLayer', layer.id, 'up')}>
                <ArrowUp className="size-4" />
              </IconButton>
              <IconButton label={t('panels.layers.moveDown')} disabled={index === layers.length - 1 || layer.locked} onClick={() => void controller.dispatch('moveLayer', layer.id, 'down')}>
                <ArrowDown className="size-4" />
              </IconButton>
              <IconButton label={t('panels.layers.delete')} disabled={layer.locked} onClick={() => void controller.dispatch('removeLayer', layer.id)}>
                <Trash2 className="size-4" />
              </IconButton>
            </span>
          </li>
        );
      })}
    </ul>
  );
}
