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

// The gate's question, asked as the page starts so that its answer does not wait for the first
// render; the first gate to mount takes it.
let early: Promise<RuntimeSetupStatus> | undefined;

export function startRuntimeGateCheck(): void {
  if (!isDesktopShell() || early) return;
  early = getRuntimeSetupState();
  // Whoever takes it handles a failure; until then it is not an unhandled one.
  early.catch(() => undefined);
}

function takeGateCheck(): Promise<RuntimeSetupStatus> {
  const taken = early ?? getRuntimeSetupState();
  early = undefined;
  return taken;
}

// Decides once per page load whether the setup screen comes before the views.
export function useRuntimeGate(): RuntimeGate {
  const [state, setState] = useState(() =>
    isDesktopShell() ? { checking: true, needsSetup: false, ready: false } : { checking: false, needsSetup: false, ready: true },
  );

  useEffect(() => {
    if (!isDesktopShell()) return undefined;
    let active = true;
    takeGateCheck()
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
