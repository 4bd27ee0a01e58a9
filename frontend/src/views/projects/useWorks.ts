import { useCallback, useEffect, useRef, useState } from 'react';
import { listProjects } from '../../backend/commands';
import type { ProjectRecord } from '../../backend/records';

const WORKS_LIMIT = 50;

export interface Works {
  works: ProjectRecord[];
  loading: boolean;
  failed: boolean;
  reload(): void;
  removeShown(ids: ReadonlySet<string>): void;
}

// The most recently updated works, read once when the grid is entered (and again only when the
// user asks after a failed read). Deletions change only the shown list.
export function useWorks(): Works {
  const [works, setWorks] = useState<ProjectRecord[]>([]);
  const [loading, setLoading] = useState(true);
  const [failed, setFailed] = useState(false);
  const alive = useRef(true);

  const reload = useCallback(() => {
    setFailed(false);
    setLoading(true);
    listProjects(WORKS_LIMIT).then(
      (answer) => {
        if (!alive.current) return;
        setWorks(answer);
        setLoading(false);
      },
      () => {
        if (!alive.current) return;
        setFailed(true);
        setLoading(false);
      },
    );
  }, []);

  useEffect(() => {
    alive.current = true;
    reload();
    return () => {
      alive.current = false;
    };
  }, [reload]);

  const removeShown = useCallback((ids: ReadonlySet<string>) => {
    setWorks((current) => current.filter((work) => !ids.has(work.id)));
  }, []);

  return { works, loading, failed, reload, removeShown };
}
