import { useCallback, useEffect, useRef, useState } from 'react';
import { listTranslationTasks } from '../../backend/commands';
import type { TranslationTask } from '../../backend/records';
import { AnswerOrder } from './answerOrder';
import { listSignature } from './taskList';

const LIST_LIMIT = 200;
const REFRESH_MS = 3000;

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
  const [tasks, setTasks] = useState<TranslationTask[]>([]);
  const [loading, setLoading] = useState(true);
  const [failed, setFailed] = useState(false);
  const order = useRef(new AnswerOrder());
  const shown = useRef({ tasks: [] as TranslationTask[], signature: '' });
  const alive = useRef(true);

  const show = useCallback((next: TranslationTask[]) => {
    const signature = listSignature(next);
    if (signature === shown.current.signature) return;
    shown.current = { tasks: next, signature };
    setTasks(next);
  }, []);

  const refresh = useCallback(() => {
    const ticket = order.current.send();
    listTranslationTasks(LIST_LIMIT).then(
      (answer) => {
        if (!alive.current || !order.current.claim(ticket)) return;
        show(answer);
        setFailed(false);
        setLoading(false);
      },
      () => {
        if (!alive.current || !order.current.claim(ticket)) return;
        setFailed(true);
        setLoading(false);
      },
    );
  }, [show]);

  useEffect(() => {
    alive.current = true;
    refresh();
    const timer = window.setInterval(refresh, REFRESH_MS);
    return () => {
      alive.current = false;
      window.clearInterval(timer);
    };
  }, [refresh]);

  const removeShown = useCallback(
    (taskId: string) => {
      order.current.supersede();
      show(shown.current.tasks.filter((task) => task.id !== taskId));
    },
    [show],
  );

  return { tasks, loading, failed, refresh, removeShown };
}
