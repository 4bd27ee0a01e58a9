import { RotateCw } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button';

// A list or task that could not be read: what was shown stays, and the user can ask again.
export function LoadFailedNotice({ onRetry, className = '' }: { onRetry: () => void; className?: string }) {
  const { t } = useTranslation();
  return (
    <div role="alert" className={`flex items-center justify-between gap-3 rounded-md border border-destructive/40 bg-destructive/5 px-3 py-2 text-sm text-destructive ${className}`}>
      <span>{t('nav.loadFailed')}</span>
      <Button variant="outline" size="sm" onClick={onRetry}>
        <RotateCw />
        {t('nav.taskTable.retry')}
      </Button>
    </div>
  );
}
