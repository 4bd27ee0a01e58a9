import { useCallback, useLayoutEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { getProjectForTask } from '../../backend/commands';

// 'busy': another lookup is under way; 'left': the answer came after the user had left.
export type ProjectLookup = 'opened' | 'none' | 'failed' | 'busy' | 'left';

// Finds a task's project and opens the editor with the given way back. One lookup at a time; one
// that answers after the user has left opens nothing.
export function useProjectOpener(returnTo: string) {
  const navigate = useNavigate();
  const [openingTask, setOpeningTask] = useState<string | null>(null);
  const openingRef = useRef<string | null>(null);
  const shown = useRef(true);
  // Cleared as the view leaves the page: a passive effect's cleanup may run after the next page is
  // already shown, letting a late answer open the editor over it.
  useLayoutEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);

  const open = useCallback(
    async (taskId: string): Promise<ProjectLookup> => {
      if (openingRef.current) return 'busy';
      openingRef.current = taskId;
      setOpeningTask(taskId);
      try {
        const project = await getProjectForTask(taskId);
        if (!shown.current) return 'left';
        if (!project) return 'none';
        navigate(`/editor/${project.id}`, { state: { returnTo } });
        return 'opened';
      } catch {
        return 'failed';
      } finally {
        openingRef.current = null;
        if (shown.current) setOpeningTask(null);
      }
    },
    [navigate, returnTo],
  );

  return { openingTask, open };
}
