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

type GateState = Pick<RuntimeGate, 'checking' | 'needsSetup' | 'ready'>;

const CHECKING: GateState = { checking: true, needsSetup: false, ready: false };
const OPEN: GateState = { checking: false, needsSetup: false, ready: true };

function decidedBy(status: RuntimeSetupStatus): GateState {
  return { checking: false, needsSetup: needsSetupFor(status), ready: !needsSetupFor(status) };
}

// A failed question opens the views.
function askGate(): Promise<GateState> {
  return getRuntimeSetupState().then(decidedBy, () => OPEN);
}

// The gate's question, asked as the page starts so that its answer does not wait for the first
// render; the first gate to mount takes it. An answer already in when that gate mounts decides its
// first render, so the check is never drawn for nothing.
interface EarlyCheck {
  answer: Promise<GateState>;
  decided?: GateState;
}
let early: EarlyCheck | undefined;

export function startRuntimeGateCheck(): void {
  if (!isDesktopShell() || early) return;
  const check: EarlyCheck = { answer: askGate() };
  void check.answer.then((state) => (check.decided = state));
  early = check;
}

// Settles with the early answer; at once when none is out.
export function earlyGateAnswer(): Promise<void> {
  return early?.answer.then(() => undefined) ?? Promise.resolve();
}

function takeGateCheck(): Promise<GateState> {
  const taken = early?.answer ?? askGate();
  early = undefined;
  return taken;
}

// Decides once per page load whether the setup screen comes before the views.
export function useRuntimeGate(): RuntimeGate {
  const [state, setState] = useState<GateState>(() => (isDesktopShell() ? (early?.decided ?? CHECKING) : OPEN));

  useEffect(() => {
    if (!isDesktopShell()) return undefined;
    let active = true;
    void takeGateCheck().then((decided) => active && setState(decided));
    return () => {
      active = false;
    };
  }, []);

  // The setup screen's completion: asks once more, then opens the views whatever the answer.
  const complete = useCallback(async () => {
    await getRuntimeSetupState().catch(() => null);
    setState(OPEN);
  }, []);

  return { ...state, complete };
}
