import { RotateCcw } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button';
import { Spinner } from '../../ui/Spinner';
import type { ImageEdit } from './useImageEdit';

// The picture with the brush overlay, and the way back to the starting picture.
export function BrushStage({ edit }: { edit: ImageEdit }) {
  const { t } = useTranslation();
  const { surface, busy } = edit;
  const { shown } = surface;
  return (
    <div ref={surface.stage} className="relative flex min-h-[300px] min-w-0 flex-1 items-center justify-center overflow-hidden bg-muted/40 p-3" data-testid="image-edit-stage">
      {edit.showRestore && (
        <Button variant="secondary" size="sm" className="absolute left-3 top-3 z-10" disabled={Boolean(busy)} onClick={edit.restore}>
          <RotateCcw />
          {t('imageEdit.restoreOriginal')}
        </Button>
      )}
      {shown ? (
        <div className="relative" style={{ width: shown.width, height: shown.height }}>
          <canvas ref={surface.base} width={shown.width} height={shown.height} className="absolute inset-0" />
          <canvas
            ref={surface.overlay}
            width={shown.width}
            height={shown.height}
            className="absolute inset-0 touch-none"
            style={{ cursor: surface.cursor }}
            data-testid="image-edit-canvas"
            {...surface.pointer}
          />
        </div>
      ) : (
        <span className="flex items-center gap-2 text-sm text-muted-foreground">
          <Spinner /> {t('imageEdit.loadingImage')}
        </span>
      )}
    </div>
  );
}
