import { useCallback, useEffect, useState } from 'react';
import { getTranslationTask } from '../../backend/commands';
import type { TranslationTask } from '../../backend/records';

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
  const [task, setTask] = useState<TranslationTask | null>(null);
  const [loading, setLoading] = useState(true);
  const [failed, setFailed] = useState(false);
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    let alive = true;
    let timer: number | undefined;
    const ask = () => {
      getTranslationTask(taskId).then(
        (answer) => {
          if (!alive) return;
          setTask(answer);
          setFailed(false);
          setLoading(false);
          if (!isFinal(answer)) timer = window.setTimeout(ask, NEXT_QUERY_MS);
        },
        () => {
          if (!alive) return;
          setFailed(true);
          setLoading(false);
        },
      );
    };
    ask();
    return () => {
      alive = false;
      window.clearTimeout(timer);
    };
  }, [taskId, attempt]);

  const retry = useCallback(() => {
    setFailed(false);
    setAttempt((count) => count + 1);
  }, []);

  return { task, loading, failed, retry };
}
