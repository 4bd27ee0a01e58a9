import { Plus, X } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button';
import type { BatchFile } from './useBatchFiles';

export function BatchFileList({ files, onAdd, onRemove, disabled }: { files: BatchFile[]; onAdd: () => void; onRemove: (file: BatchFile) => void; disabled: boolean }) {
  const { t } = useTranslation();
  return (
    <section className="space-y-2">
      <div className="flex items-center justify-between gap-2">
        <span className="text-sm font-medium">{t('batch.fileList', { count: files.length })}</span>
        <Button variant="outline" size="sm" disabled={disabled} onClick={onAdd}>
          <Plus />
          {t('batch.addFiles')}
        </Button>
      </div>
      {files.length === 0 ? (
        <p className="rounded-lg border-2 border-dashed px-4 py-8 text-center text-sm text-muted-foreground">{t('batch.emptyFiles')}</p>
      ) : (
        <ul className="max-h-[min(28rem,calc(100vh-20rem))] divide-y overflow-y-auto rounded-lg border">
          {files.map((file) => (
            <li key={file.id} className="flex items-center gap-3 px-3 py-2">
              <div className="min-w-0 flex-1">
                <p className="truncate text-sm">{file.name}</p>
                <p className="truncate text-xs text-muted-foreground" title={file.path}>
                  {file.path}
                </p>
              </div>
              <Button variant="ghost" size="icon" disabled={disabled} aria-label={t('batch.removeFile', { name: file.name })} onClick={() => onRemove(file)}>
                <X />
              </Button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
