// The task table's rules over the loaded list: when an answer brings news, which tasks match the
// filter and search, and what the bulk buttons could act on.
import { queueStatusOf, type StatusFilter } from './queueStatus';

export interface ListedTask {
  id: string;
  fileName: string;
  sourcePath: string;
  status: string;
  progress: number;
  stageMessage: string;
  updatedAt: string;
  inpaintedPath: string | null;
  outputPath: string | null;
}

// Two lists with the same signature show the same rows, so the shown one is kept.
export function listSignature(tasks: readonly ListedTask[]): string {
  return tasks
    .map((task) =>
      [task.id, task.status, task.progress, task.stageMessage, task.updatedAt, task.inpaintedPath ?? '', task.outputPath ?? ''].join(':'),
    )
    .join('|');
}

function inFilter(task: ListedTask, filter: StatusFilter): boolean {
  return filter === 'all' || queueStatusOf(task.status) === filter;
}

export function matchingTasks<T extends ListedTask>(tasks: readonly T[], filter: StatusFilter, search: string): T[] {
  const needle = search.trim().toLowerCase();
  return tasks.filter(
    (task) =>
      inFilter(task, filter) &&
      (needle === '' || task.fileName.toLowerCase().includes(needle) || task.sourcePath.toLowerCase().includes(needle)),
  );
}

export function isSearching(filter: StatusFilter, search: string): boolean {
  return filter !== 'all' || search.trim() !== '';
}

// Counted over the whole loaded list; the search text plays no part. No filter choice but 'all'
// holds paused tasks, so resumable is 0 under any other.
export function bulkCounts(tasks: readonly ListedTask[], filter: StatusFilter): { pausable: number; resumable: number } {
  let pausable = 0;
  let resumable = 0;
  for (const task of tasks) {
    if (!inFilter(task, filter)) continue;
    const queue = queueStatusOf(task.status);
    if (queue === 'queued' || queue === 'running') pausable += 1;
    else if (queue === 'paused') resumable += 1;
  }
  return { pausable, resumable };
}
