import { useTranslation } from 'react-i18next';
import type { EditorController } from '../actions/editorController';
import { SHAPES, STAR_PATH, TRIANGLE_PATH } from './catalogs';

function Preview({ id, fill }: { id: string; fill: string }) {
  if (id === 'rect') return <span className="size-10 rounded-md" style={{ background: fill }} />;
  if (id === 'ellipse') return <span className="size-10 rounded-full" style={{ background: fill }} />;
  return (
    <svg viewBox="0 0 24 24" className="size-10" aria-hidden="true">
      <path d={id === 'star' ? STAR_PATH : TRIANGLE_PATH} fill={fill} />
    </svg>
  );
}

export function ShapesPanel({ controller, ready }: { controller: EditorController; ready: boolean }) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col gap-3">
      <p className="text-xs text-muted-foreground">{t('panels.shapes.hint')}</p>
      <div className="grid grid-cols-2 gap-2">
        {SHAPES.map((shape) => (
          <button
            key={shape.id}
            type="button"
            disabled={!ready}
            className="flex flex-col items-center gap-2 rounded-md border p-3 text-xs hover:bg-accent disabled:opacity-50"
            onClick={() => void controller.dispatch('addShape', shape.id, shape.fill, t(`panels.shapes.${shape.id}`))}
          >
            <Preview id={shape.id} fill={shape.fill} />
            {t(`panels.shapes.${shape.id}`)}
          </button>
        ))}
      </div>
    </div>
  );
}
