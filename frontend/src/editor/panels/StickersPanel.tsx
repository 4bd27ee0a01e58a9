import { useTranslation } from 'react-i18next';
import type { EditorController } from '../actions/editorController';
import { STICKERS } from './catalogs';

export function StickersPanel({ controller, ready }: { controller: EditorController; ready: boolean }) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col gap-3">
      <p className="text-xs text-muted-foreground">{t('panels.stickers.hint')}</p>
      <div className="grid grid-cols-4 gap-2">
        {STICKERS.map((sticker) => (
          <button
            key={sticker.id}
            type="button"
            disabled={!ready}
            title={t(`panels.stickers.${sticker.id}`)}
            aria-label={t(`panels.stickers.${sticker.id}`)}
            className="flex aspect-square items-center justify-center rounded-md border text-3xl hover:bg-accent disabled:opacity-50"
            onClick={() => void controller.dispatch('addSticker', sticker.emoji, t(`panels.stickers.${sticker.id}`))}
          >
            {sticker.emoji}
          </button>
        ))}
      </div>
    </div>
  );
}
