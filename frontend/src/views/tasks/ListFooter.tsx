import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button';
import type { ListPage } from './useListPage';

// Range on the left, page moves on the right; shared by the task table and the works grid.
export function ListFooter({ list, loading, hideRange }: { list: ListPage; loading: boolean; hideRange?: boolean }) {
  const { t } = useTranslation();
  const { page, pages, range, setPage } = list;
  return (
    <div className="flex flex-wrap items-center justify-between gap-2 text-sm text-muted-foreground">
      <span>{hideRange ? '' : range.total === 0 ? t('nav.taskTable.emptyRange') : t('nav.taskTable.range', { ...range })}</span>
      <div className="flex items-center gap-2">
        <Button variant="outline" size="sm" disabled={loading || page <= 1} onClick={() => setPage(Math.max(1, page - 1))}>
          {t('nav.taskTable.prev')}
        </Button>
        <span>{t('nav.taskTable.page', { page, total: pages })}</span>
        <Button variant="outline" size="sm" disabled={loading || page >= pages} onClick={() => setPage(Math.min(pages, page + 1))}>
          {t('nav.taskTable.next')}
        </Button>
      </div>
    </div>
  );
}
