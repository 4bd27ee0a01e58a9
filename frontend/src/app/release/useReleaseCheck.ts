import { useEffect, useState } from 'react';
import { checkAppRelease } from '../../backend/commands';
import type { AppReleaseInfo } from '../../backend/records';
import { isDesktopShell } from '../../backend/shell';

// Asks once per page load, after the gate has opened the views; failures are silent.
export function useReleaseCheck(enabled: boolean): AppReleaseInfo | null {
  const [release, setRelease] = useState<AppReleaseInfo | null>(null);
  useEffect(() => {
    if (!enabled || !isDesktopShell()) return undefined;
    let active = true;
    checkAppRelease()
      .then((answer) => {
        if (active && answer.hasUpdate && answer.release) setRelease(answer.release);
      })
      .catch(() => undefined);
    return () => {
      active = false;
    };
  }, [enabled]);
  return release;
}
