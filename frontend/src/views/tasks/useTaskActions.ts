import { useCallback, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useConfirm } from '../../ui/ConfirmDialog';
import {
  clearTranslationTasks,
  deleteTranslationTask,
  pauseTranslationTask,
  pauseTranslationTasks,
  resumeTranslationTask,
  resumeTranslationTasks,
  retryTranslationTask,
} from '../../backend/commands';
import type { TranslationTask } from '../../backend/records';
import type { StatusFilter } from './queueStatus';
import type { RowAction } from './TaskRow';
import type { TaskList } from './useTaskList';

export type BulkAction = 'clear' | 'pause' | 'resume';

const ROW_COMMANDS = {
  pause: { run: pauseTranslationTask, failed: 'nav.taskTable.pauseFailed' },
  resume: { run: resumeTranslationTask, failed: 'nav.taskTable.resumeFailed' },
  retry: { run: retryTranslationTask, failed: 'nav.taskTable.retryFailed' },
} as const;

const BULK_COMMANDS = {
  clear: { run: clearTranslationTasks, failed: 'nav.taskTable.clearFailed', nothing: 'nav.taskTable.clearNothing' },
  pause: { run: pauseTranslationTasks, failed: 'nav.taskTable.pauseAllFailed', nothing: 'nav.taskTable.pauseAllNothing' },
  resume: { run: resumeTranslationTasks, failed: 'nav.taskTable.resumeAllFailed', nothing: 'nav.taskTable.resumeAllNothing' },
} as const;

// Row actions (one at a time, the busy task) and bulk actions (one at a time), each reporting a
// failure with the table's own text in a blocking alert; the backend's text is not shown.
export function useTaskActions(list: TaskList, filter: StatusFilter) {
  const { t } = useTranslation();
  const confirm = useConfirm();
  const [busyTask, setBusyTask] = useState<string | null>(null);
  const [bulk, setBulk] = useState<BulkAction | null>(null);
  const busyRef = useRef<string | null>(null);
  const bulkRef = useRef<BulkAction | null>(null);
  const { refresh, removeShown } = list;

  const markBusy = (taskId: string | null) => {
    busyRef.current = taskId;
    setBusyTask(taskId);
  };

  const rowAction = useCallback(
    async (task: TranslationTask, action: RowAction) => {
      if (busyRef.current) return;
      if (action === 'delete') {
        const confirmed = await confirm({
          title: t('nav.taskTable.deleteTitle'),
          message: t('nav.taskTable.deleteMessage', { name: task.fileName }),
          confirmLabel: t('nav.taskTable.delete'),
          destructive: true,
        });
        if (!confirmed || busyRef.current) return;
      }
      markBusy(task.id);
      try {
        if (action === 'delete') {
          await deleteTranslationTask(task.id);
          removeShown(task.id);
        } else {
          await ROW_COMMANDS[action].run(task.id);
          refresh();
        }
      } catch {
        window.alert(t(action === 'delete' ? 'nav.taskTable.deleteFailed' : ROW_COMMANDS[action].failed));
      } finally {
        markBusy(null);
      }
    },
    [confirm, refresh, removeShown, t],
  );

  const bulkAction = useCallback(
    async (action: BulkAction) => {
      if (bulkRef.current) return;
      if (action === 'clear') {
        const status = filter === 'all' ? t('nav.taskTable.filterStatusAll') : t(`translation.queueStatus.${filter}`);
        const confirmed = await confirm({
          title: t('nav.taskTable.clearTitle'),
          message: t('nav.taskTable.clearMessage', { status }),
          confirmLabel: t('nav.taskTable.clear'),
          destructive: true,
        });
        if (!confirmed || bulkRef.current) return;
      }
      bulkRef.current = action;
      setBulk(action);
      const command = BULK_COMMANDS[action];
      try {
        const count = await command.run(filter);
        if (count === 0) window.alert(t(command.nothing));
        refresh();
      } catch {
        window.alert(t(command.failed));
      } finally {
        bulkRef.current = null;
        setBulk(null);
      }
    },
    [confirm, filter, refresh, t],
  );

  return { busyTask, bulk, rowAction, bulkAction };
}
