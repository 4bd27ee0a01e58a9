import { useCallback, useEffect, useState } from 'react';
import { getRuntimeSetupState } from '../../backend/commands';
import type { RuntimeSetupStatus } from '../../backend/records';
import { isDesktopShell } from '../../backend/shell';

export interface RuntimeGate {
  checking: boolean;
  needsSetup: boolean;
  ready: boolean;
  complete: () => Promise<void>;
}

export function needsSetupFor(status: RuntimeSetupStatus): boolean {
  return !status.installed && !status.skipped && status.needsPrompt;
}

// Decides once per page load whether the setup screen comes before the views.
export function useRuntimeGate(): RuntimeGate {
  const [state, setState] = useState(() =>
    isDesktopShell() ? { checking: true, needsSetup: false, ready: false } : { checking: false, needsSetup: false, ready: true },
  );

  useEffect(() => {
    if (!isDesktopShell()) return undefined;
    let active = true;
    getRuntimeSetupState()
      .then((status) => active && setState({ checking: false, needsSetup: needsSetupFor(status), ready: !needsSetupFor(status) }))
      .catch(() => active && setState({ checking: false, needsSetup: false, ready: true }));
    return () => {
      active = false;
    };
  }, []);

  // The setup screen's completion: asks once more, then opens the views whatever the answer.
  const complete = useCallback(async () => {
    await getRuntimeSetupState().catch(() => null);
    setState({ checking: false, needsSetup: false, ready: true });
  }, []);

  return { ...state, complete };
}
