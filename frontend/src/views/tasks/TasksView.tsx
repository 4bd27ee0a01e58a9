import { Pause, Play, Trash2 } from 'lucide-react';
import { useCallback, useMemo, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { sectionUrl } from '../../settings/sections';
import { Button } from '../../ui/Button';
import { Spinner } from '../../ui/Spinner';
import type { TranslationTask } from '../../backend/records';
import { ListFooter } from './ListFooter';
import { LoadFailedNotice } from './LoadFailedNotice';
import { pageItems } from './paging';
import { STATUS_FILTERS, type StatusFilter } from './queueStatus';
import { bulkCounts, isSearching, matchingTasks } from './taskList';
import { SearchField } from './SearchField';
import { TaskRow } from './TaskRow';
import { useListPage } from './useListPage';
import { useProjectOpener } from './useProjectOpener';
import { useTaskActions, type BulkAction } from './useTaskActions';
import { useTaskList } from './useTaskList';

const PAGE_SIZE = 10;
const COLUMNS = ['fileName', 'type', 'status', 'progress', 'createdAt', 'actions'] as const;

export function TasksView() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const list = useTaskList();
  const { tasks, loading, failed } = list;
  const [search, setSearch] = useState('');
  const [filter, setFilter] = useState<StatusFilter>('all');
  const { busyTask, bulk, rowAction, bulkAction } = useTaskActions(list, filter);

  const matching = useMemo(() => matchingTasks(tasks, filter, search), [tasks, filter, search]);
  const counts = useMemo(() => bulkCounts(tasks, filter), [tasks, filter]);
  const pager = useListPage('tasks', matching.length, PAGE_SIZE, !loading && !failed);
  const rows = pageItems(matching, pager.page, PAGE_SIZE);
  const returnTo = sectionUrl('tasks', pager.page);
  const nothingLoaded = failed && tasks.length === 0;
  const { openingTask, open: openProject } = useProjectOpener(returnTo);

  // A finished batch task opens in the editor; any other task, or one without a project, on its page.
  const openTask = useCallback(
    async (task: TranslationTask) => {
      if (task.status === 'completed' && task.isBatch) {
        if ((await openProject(task.id)) !== 'none') return;
      } else if (openingTask) return;
      navigate(`/task/${task.id}`, { state: { returnTo } });
    },
    [navigate, openProject, openingTask, returnTo],
  );

  const bulkButton = (action: BulkAction, label: string, icon: ReactNode, disabled: boolean) => (
    <Button variant="outline" size="sm" disabled={loading || bulk !== null || disabled} onClick={() => void bulkAction(action)}>
      {bulk === action ? <Spinner /> : icon}
      {label}
    </Button>
  );

  let body: ReactNode;
  if (loading) body = <MessageRow><Spinner /> {t('nav.loading')}</MessageRow>;
  else if (nothingLoaded) body = <MessageRow><LoadFailedNotice onRetry={list.refresh} className="w-full" /></MessageRow>;
  else if (matching.length === 0) body = <MessageRow>{t(isSearching(filter, search) ? 'nav.taskTable.noFilterResults' : 'nav.emptyTasks')}</MessageRow>;
  else
    body = rows.map((task) => (
      <TaskRow
        key={task.id}
        task={task}
        dimmed={task.id === openingTask || task.id === busyTask}
        busy={task.id === busyTask}
        onOpen={openTask}
        onAction={rowAction}
      />
    ));

  return (
    <div className="flex flex-col gap-4 p-6">
      <h1 className="text-lg font-semibold">{t('nav.tasks')}</h1>
      <div className="flex flex-wrap items-center gap-2">
        <SearchField
          id="task-file-filter"
          value={search}
          label={t('nav.taskTable.filterFileName')}
          placeholder={t('nav.taskTable.filterFileNamePlaceholder')}
          onSearch={setSearch}
          list={pager}
        />
        <select
          id="task-status-filter"
          value={filter}
          aria-label={t('nav.taskTable.filterStatus')}
          onChange={(event) => {
            setFilter(event.target.value as StatusFilter);
            pager.setPage(1);
          }}
          className="h-8 rounded-md border bg-background px-2 text-sm outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50 dark:bg-input/30"
        >
          {STATUS_FILTERS.map((choice) => (
            <option key={choice} value={choice}>
              {choice === 'all' ? t('nav.taskTable.filterStatusAll') : t(`translation.queueStatus.${choice}`)}
            </option>
          ))}
        </select>
        {bulkButton('clear', t('nav.taskTable.clear'), <Trash2 />, tasks.length === 0)}
        {bulkButton('pause', t('nav.taskTable.pauseAll'), <Pause />, counts.pausable === 0)}
        {bulkButton('resume', t('nav.taskTable.resumeAll'), <Play />, counts.resumable === 0)}
      </div>
      {failed && !nothingLoaded ? <LoadFailedNotice onRetry={list.refresh} /> : null}
      <div className="h-[540px] overflow-auto rounded-md border">
        <table className="w-full min-w-[640px] text-sm">
          <thead className="sticky top-0 z-10 bg-muted text-left text-muted-foreground">
            <tr>
              {COLUMNS.map((column) => (
                <th key={column} className="whitespace-nowrap px-3 py-2 font-medium">
                  {t(`nav.taskTable.${column}`)}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>{body}</tbody>
        </table>
      </div>
      <ListFooter list={pager} loading={loading} hideRange={nothingLoaded} />
    </div>
  );
}

function MessageRow({ children }: { children: ReactNode }) {
  return (
    <tr>
      <td colSpan={COLUMNS.length} className="px-3 py-10 text-center text-muted-foreground">
        <div className="flex items-center justify-center gap-2">{children}</div>
      </td>
    </tr>
  );
}
