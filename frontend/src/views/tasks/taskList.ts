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
  translationNote?: string | null;
}

// Two lists whose rows agree on these fields show the same rows, so the shown one is kept. Compared
// field by field, without building anything: the table weighs every answer of its poll this way.
export function sameRows(shown: readonly ListedTask[], next: readonly ListedTask[]): boolean {
  if (shown.length !== next.length) return false;
  for (let i = 0; i < shown.length; i++) {
    const a = shown[i];
    const b = next[i];
    if (
      a.id !== b.id ||
      a.status !== b.status ||
      a.progress !== b.progress ||
      a.stageMessage !== b.stageMessage ||
      a.updatedAt !== b.updatedAt ||
      (a.inpaintedPath || '') !== (b.inpaintedPath || '') ||
      (a.outputPath || '') !== (b.outputPath || '') ||
      (a.translationNote || '') !== (b.translationNote || '')
    )
      return false;
  }
  return true;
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
