import { useCallback, useEffect, useRef, useState } from 'react';
import { getRuntimeBundleDownloadProgress, getRuntimeSetupState, startPythonServices, startRuntimeBundleDownload } from '../../backend/commands';
import type { RuntimeInstallProgress } from '../../backend/records';
import { usePolled } from '../../poll/usePolled';

const POLL_INTERVAL_MS = 500;
const BUSY_PHASES = ['downloading', 'extracting', 'installing'];

// A failed install says so in words first, with the installer's own text below it. Texts of the
// catalogue are kept as keys, so a language switch shows them in the new language.
export interface SetupError {
  key?: string;
  text?: string;
  detail?: string;
}

export interface RuntimeSetup {
  platform: string;
  bundledInstall: boolean;
  error: SetupError | null;
  progress: RuntimeInstallProgress | null;
  busy: boolean;
  retry(): void;
}

// An error object's own message, else the screen's text.
function setupErrorOf(failure: unknown, key: string): SetupError {
  return failure instanceof Error && failure.message !== '' ? { text: failure.message } : { key };
}

const ended = (progress: RuntimeInstallProgress) => progress.phase === 'completed' || progress.phase === 'failed';

// The first-run install: a start sequence once per mount (and on retry), then the progress polled
// until the install ends; on completion the services start and onComplete opens the views.
export function useRuntimeSetup(onComplete: () => Promise<void>): RuntimeSetup {
  const [platform, setPlatform] = useState('');
  const [bundledInstall, setBundledInstall] = useState(false);
  const [error, setError] = useState<SetupError | null>(null);
  const [starting, setStarting] = useState(true);
  const downloadStarted = useRef(false);
  const completionBegun = useRef(false);
  const mounted = useRef(true);
  // The latest completion, read when it is needed: a new identity from the parent restarts nothing.
  const onCompleteRef = useRef(onComplete);
  onCompleteRef.current = onComplete;

  // Polling follows each start sequence, whatever its outcome, and never runs during one.
  const polled = usePolled(getRuntimeBundleDownloadProgress, {
    interval: POLL_INTERVAL_MS,
    timing: 'fixed',
    delayFirst: true,
    until: ended,
    stopOnFailure: true,
    enabled: !starting,
  });
  const progress = polled.answer ?? null;

  const completeOnce = useCallback(async () => {
    if (completionBegun.current) return;
    completionBegun.current = true;
    await startPythonServices().catch(() => undefined);
    await onCompleteRef.current();
  }, []);

  const runStartSequence = useCallback(async () => {
    setError(null);
    setStarting(true);
    try {
      const status = await getRuntimeSetupState();
      if (!mounted.current) return;
      setPlatform(status.platform);
      setBundledInstall(status.bundledInstall);
      if (status.installed) {
        await completeOnce();
        return;
      }
      if (status.unavailableReason === 'bundled_runtime_missing') {
        setError({ key: 'runtimeSetup.bundledUnavailable' });
        return;
      }
      if (!status.downloadUrl && !status.bundledInstall) {
        setError({ key: 'runtimeSetup.noDownloadUrl' });
        return;
      }
      if (!downloadStarted.current) {
        downloadStarted.current = true;
        await startRuntimeBundleDownload();
      }
    } catch (failure) {
      if (mounted.current) setError(setupErrorOf(failure, 'runtimeSetup.startFailed'));
    } finally {
      if (mounted.current) setStarting(false);
    }
  }, [completeOnce]);

  // Once per mount; only a retry runs the sequence again.
  useEffect(() => {
    mounted.current = true;
    void runStartSequence();
    return () => {
      mounted.current = false;
    };
  }, [runStartSequence]);

  useEffect(() => {
    if (progress?.phase === 'completed') void completeOnce();
    else if (progress?.phase === 'failed') setError({ key: 'runtimeSetup.installFailed', detail: progress.error ?? undefined });
  }, [progress, completeOnce]);

  useEffect(() => {
    if (polled.failed) setError(setupErrorOf(polled.failure, 'runtimeSetup.installFailed'));
  }, [polled.failed, polled.failure]);

  const retry = useCallback(() => {
    downloadStarted.current = false;
    completionBegun.current = false;
    void runStartSequence();
  }, [runStartSequence]);

  const busy = starting || (progress !== null && BUSY_PHASES.includes(progress.phase));
  return { platform, bundledInstall, error, progress, busy, retry };
}
