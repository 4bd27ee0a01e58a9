import { getEngineWarmupStatus } from '../backend/commands';
import type { EngineWarmupStatus } from '../backend/records';
import { isDesktopShell } from '../backend/shell';
import { usePolled } from '../poll/usePolled';

const POLL_DELAY_MS = 1500;

const settled = (status: EngineWarmupStatus) => status.ready || status.error !== null;

// Polls the warm-up 1.5 s after each answer until it is ready or failed; a rejected query hides the
// status.
export function useEngineStatus(): EngineWarmupStatus | null {
  const polled = usePolled(getEngineWarmupStatus, { interval: POLL_DELAY_MS, timing: 'chained', until: settled, stopOnFailure: true, enabled: isDesktopShell() });
  return polled.failed ? null : (polled.answer ?? null);
}
