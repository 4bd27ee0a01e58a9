import { useCallback, useEffect, useRef } from 'react';
import type { TranslationTask } from '../../backend/records';
import { useProjectOpener } from '../tasks/useProjectOpener';

// Goes to the editor with the same way back. A single task that has completed is opened once by itself.
export function useOpenEditor(task: TranslationTask | null, returnTo: string) {
  const opener = useProjectOpener(returnTo);
  const opened = useRef(false);
  const taskId = task?.id;
  const completed = task?.status === 'completed';
  const { open: openProject } = opener;
  // A failed lookup shows nothing: the button can be pressed again.
  const open = useCallback(async () => {
    if (taskId && completed) await openProject(taskId);
  }, [taskId, completed, openProject]);

  const single = task ? !task.isBatch : false;
  useEffect(() => {
    if (!completed || !single || opened.current) return;
    opened.current = true;
    void open();
  }, [completed, single, open]);

  return { opening: opener.openingTask !== null, open };
}
