import { FolderOpen } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button';

export function OutputDirRow({ outputDir, onPick, disabled }: { outputDir: string | null; onPick: () => void; disabled: boolean }) {
  const { t } = useTranslation();
  return (
    <div className="flex min-w-0 items-center gap-3">
      <Button variant="outline" size="sm" disabled={disabled} onClick={onPick}>
        <FolderOpen />
        {t('batch.pickOutputDir')}
      </Button>
      <span className={`min-w-0 truncate text-sm ${outputDir ? '' : 'text-muted-foreground'}`} title={outputDir ?? undefined}>
        {outputDir ?? t('batch.outputDirPlaceholder')}
      </span>
    </div>
  );
}
