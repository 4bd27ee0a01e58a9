import { useCallback } from 'react';
import { listTranslationTasks } from '../../backend/commands';
import type { TranslationTask } from '../../backend/records';
import { usePolled } from '../../poll/usePolled';
import { sameRows } from './taskList';

const LIST_LIMIT = 200;
const REFRESH_MS = 3000;
const NO_TASKS: TranslationTask[] = [];

export interface TaskList {
  tasks: TranslationTask[];
  loading: boolean;
  failed: boolean;
  refresh(): void;
  removeShown(taskId: string): void;
}

// The newest tasks, asked for at once and then every 3 s whether or not the last answer came.
// An answer that brings nothing new leaves the rows as they are; a failed query keeps them and
// marks the list as failed until an answer comes again.
export function useTaskList(): TaskList {
  const polled = usePolled(() => listTranslationTasks(LIST_LIMIT), { interval: REFRESH_MS, timing: 'fixed', same: sameRows });
  const { replace } = polled;
  const removeShown = useCallback((taskId: string) => replace((tasks) => (tasks ?? NO_TASKS).filter((task) => task.id !== taskId)), [replace]);
  return { tasks: polled.answer ?? NO_TASKS, loading: polled.loading, failed: polled.failed, refresh: polled.refresh, removeShown };
}
