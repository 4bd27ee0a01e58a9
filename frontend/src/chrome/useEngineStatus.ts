import { useEffect, useState } from 'react';
import { getEngineWarmupStatus } from '../backend/commands';
import type { EngineWarmupStatus } from '../backend/records';
import { isDesktopShell } from '../backend/shell';

const POLL_DELAY_MS = 1500;

// Polls the warm-up 1.5 s after each answer until it is ready or failed; a rejected query hides the
// status. Leaving the layout cancels the pending timer and ignores an answer under way.
export function useEngineStatus(): EngineWarmupStatus | null {
  const [status, setStatus] = useState<EngineWarmupStatus | null>(null);
  useEffect(() => {
    if (!isDesktopShell()) return undefined;
    let active = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const poll = async () => {
      try {
        const next = await getEngineWarmupStatus();
        if (!active) return;
        setStatus(next);
        if (!next.ready && next.error === null) timer = setTimeout(poll, POLL_DELAY_MS);
      } catch {
        if (active) setStatus(null);
      }
    };
    void poll();
    return () => {
      active = false;
      clearTimeout(timer);
    };
  }, []);
  return status;
}
