import { useCallback } from 'react';
import { getTranslationTask } from '../../backend/commands';
import type { TranslationTask } from '../../backend/records';
import { usePolled } from '../../poll/usePolled';

const NEXT_QUERY_MS = 1000;

export interface FollowedTask {
  task: TranslationTask | null;
  loading: boolean;
  failed: boolean;
  retry(): void;
}

const isFinal = (task: TranslationTask | null) => task?.status === 'completed' || task?.status === 'failed';

// One task, asked for again 1 s after each answer until it has completed or failed, so queries
// never overlap. A failed query ends the polling and keeps what was shown; retry starts it again.
export function useFollowedTask(taskId: string): FollowedTask {
  const query = useCallback(() => getTranslationTask(taskId), [taskId]);
  const polled = usePolled(query, { interval: NEXT_QUERY_MS, timing: 'chained', until: isFinal, stopOnFailure: true });
  return { task: polled.answer ?? null, loading: polled.loading, failed: polled.failed, retry: polled.refresh };
}
