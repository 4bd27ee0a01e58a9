import { X } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button';
import { Spinner } from '../../ui/Spinner';
import { useRuntimeFlags } from '../../cloud/runtimeFlags';
import { AiEditBox } from './AiEditBox';
import { BrushControls } from './BrushControls';
import { BrushStage } from './BrushStage';
import type { ImageEngine } from './imageEngine';
import { useImageEdit } from './useImageEdit';

export interface ImageEditDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  imageUrl: string;
  elementName: string;
  workDir: string | undefined;
  engine: ImageEngine;
  onComplete(path: string): Promise<void> | void;
}

export function ImageEditDialog(props: ImageEditDialogProps) {
  return props.open ? <OpenDialog {...props} /> : null;
}

function OpenDialog(props: ImageEditDialogProps) {
  const { t } = useTranslation();
  const flags = useRuntimeFlags();
  const edit = useImageEdit(props);
  const { busy, error } = edit;
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/60" onKeyDown={(event) => event.stopPropagation()}>
      <div role="dialog" aria-modal="true" aria-label={t('imageEdit.title')} className="relative flex h-[92vh] max-h-[880px] w-[96vw] max-w-[72rem] flex-col overflow-hidden rounded-lg border bg-background text-foreground shadow-xl">
        <header className="flex items-center gap-3 border-b px-4 py-3">
          <div className="min-w-0 flex-1">
            <h2 className="text-base font-semibold">{t('imageEdit.title')}</h2>
            <p className="truncate text-xs text-muted-foreground">{props.elementName}</p>
          </div>
          <Button variant="ghost" size="icon" aria-label={t('imageEdit.close')} title={t('imageEdit.close')} disabled={Boolean(busy)} onClick={() => !busy && props.onOpenChange(false)}>
            <X />
          </Button>
        </header>
        {error && (
          <p role="alert" className="border-b bg-destructive/10 px-4 py-2 text-sm text-destructive">
            {error}
          </p>
        )}
        <div className="flex min-h-0 flex-1 flex-col md:flex-row">
          <BrushStage edit={edit} />
          <aside className="w-full shrink-0 space-y-4 overflow-y-auto border-t p-4 md:w-[280px] md:border-l md:border-t-0">
            <BrushControls edit={edit} />
            {flags.showImageAiEdit && <AiEditBox busy={Boolean(busy)} hasWorkDir={Boolean(props.workDir)} onError={edit.setError} onRun={edit.runAiEdit} />}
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
