import { Pause, Play, RotateCcw, Trash2 } from 'lucide-react';
import { memo, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import type { TranslationTask } from '../../backend/records';
import { desktopShell } from '../../backend/shell';
import { languagePairLabel } from '../../cloud/languages';
import { Button } from '../../ui/Button';
import { localDateTime } from './localDateTime';
import { LocalThumbnail } from './LocalThumbnail';
import { progressText, rowActions, taskTypeKey } from './queueStatus';
import { TaskStatusText } from './TaskStatusText';
import { taskThumbnailPath } from './thumbnailPath';

export type RowAction = 'pause' | 'resume' | 'retry' | 'delete';

interface TaskRowProps {
  task: TranslationTask;
  dimmed: boolean;
  busy: boolean;
  onOpen(task: TranslationTask): void;
  onAction(task: TranslationTask, action: RowAction): void;
}

// One task of the table. Rows are rebuilt only when their task changes.
export const TaskRow = memo(function TaskRow({ task, dimmed, busy, onOpen, onAction }: TaskRowProps) {
  const { t, i18n } = useTranslation();
  const actions = rowActions(task.status);
  const button = (action: RowAction, label: string, icon: ReactNode, extra = '') => (
    <Button
      variant="ghost"
      size="icon"
      className={`size-8 ${extra}`}
      title={label}
      aria-label={label}
      disabled={busy}
      onClick={(event) => {
        event.stopPropagation();
        onAction(task, action);
      }}
    >
      {icon}
    </Button>
  );

  return (
    <tr className={`cursor-pointer border-b last:border-b-0 hover:bg-muted/50 ${dimmed ? 'opacity-60' : ''}`} onClick={() => onOpen(task)}>
      <td className="px-3 py-2">
        <div className="flex min-w-0 items-center gap-3">
          <LocalThumbnail path={taskThumbnailPath(task, desktopShell()?.assetBase ?? '')} className="size-10 shrink-0 rounded" />
          <div className="min-w-0">
            <div className="truncate font-medium" title={task.fileName}>
              {task.fileName}
            </div>
            <div className="truncate text-xs text-muted-foreground">{languagePairLabel(task.sourceLang, task.targetLang, t)}</div>
            {task.status === 'completed' && task.translationNote ? (
              <div className="truncate text-xs text-amber-700 dark:text-amber-400" title={t('translation.untranslated')}>
                {t('translation.untranslatedShort')}
              </div>
            ) : null}
            {task.outputPath ? (
              <div className="truncate text-xs text-muted-foreground" title={task.outputPath}>
                {task.outputPath}
              </div>
            ) : null}
          </div>
        </div>
      </td>
      <td className="whitespace-nowrap px-3 py-2">{t(taskTypeKey(task))}</td>
      <td className="whitespace-nowrap px-3 py-2">
        <TaskStatusText task={task} showPausedStage />
      </td>
      <td className="whitespace-nowrap px-3 py-2 tabular-nums">{progressText(task)}</td>
      <td className="whitespace-nowrap px-3 py-2 text-muted-foreground">{localDateTime(task.createdAt, i18n.language)}</td>
      <td className="whitespace-nowrap px-3 py-2">
        <div className="flex items-center gap-1">
          {actions.pause ? button('pause', t('nav.taskTable.pause'), <Pause />) : null}
          {actions.resume ? button('resume', t('nav.taskTable.resume'), <Play />) : null}
          {actions.retry ? button('retry', t('nav.taskTable.retry'), <RotateCcw />) : null}
          {actions.delete ? button('delete', t('nav.taskTable.delete'), <Trash2 />, 'text-destructive hover:text-destructive') : null}
        </div>
      </td>
    </tr>
  );
});
