import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { getRuntimeBundleDownloadProgress, getRuntimeSetupState, startPythonServices, startRuntimeBundleDownload } from '../../backend/commands';
import type { RuntimeInstallProgress } from '../../backend/records';
import { Spinner } from '../../ui/Spinner';
import { progressText, wholePercent } from './setupProgress';

const POLL_INTERVAL_MS = 500;

// A failed install says so in words first, with the installer's own text below it. Texts of the
// catalogue are kept as keys, so a language switch shows them in the new language.
interface SetupError {
  key?: string;
  text?: string;
  detail?: string;
}

// An error object's own message, else the screen's text.
function setupErrorOf(failure: unknown, key: string): SetupError {
  return failure instanceof Error && failure.message !== '' ? { text: failure.message } : { key };
}
const BUSY_PHASES = ['downloading', 'extracting', 'installing'];

// Full-screen first-run setup: downloads and installs the Python runtime, then opens the views.
export function RuntimeSetupScreen({ onComplete }: { onComplete: () => Promise<void> }) {
  const { t, i18n } = useTranslation();
  const [platform, setPlatform] = useState('');
  const [bundledInstall, setBundledInstall] = useState(false);
  const [error, setError] = useState<SetupError | null>(null);
  const [progress, setProgress] = useState<RuntimeInstallProgress | null>(null);
  const [starting, setStarting] = useState(true);
  const [pollRound, setPollRound] = useState<number | null>(null);
  const downloadStarted = useRef(false);
  const completionBegun = useRef(false);
  const mounted = useRef(true);
  const sequence = useRef(0);
  // The latest completion, read when it is needed: a new identity from the parent restarts nothing.
  const onCompleteRef = useRef(onComplete);
  onCompleteRef.current = onComplete;

  const completeOnce = useCallback(async () => {
    if (completionBegun.current) return;
    completionBegun.current = true;
    await startPythonServices().catch(() => undefined);
    await onCompleteRef.current();
  }, []);

  const runStartSequence = useCallback(async () => {
    const round = ++sequence.current;
    setError(null);
    setStarting(true);
    setPollRound(null);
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
      if (mounted.current) {
        setStarting(false);
        setPollRound(round);
      }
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

  // Polling follows each start sequence, whatever its outcome, until the install ends.
  useEffect(() => {
    if (pollRound === null) return undefined;
    let stopped = false;
    const timer = setInterval(async () => {
      try {
        const next = await getRuntimeBundleDownloadProgress();
        if (stopped) return;
        setProgress(next);
        if (next.phase === 'completed') {
          stop();
          await completeOnce();
        } else if (next.phase === 'failed') {
          stop();
          setError({ key: 'runtimeSetup.installFailed', detail: next.error ?? undefined });
        }
      } catch (failure) {
        if (stopped) return;
        stop();
        setError(setupErrorOf(failure, 'runtimeSetup.installFailed'));
      }
    }, POLL_INTERVAL_MS);
    function stop() {
      stopped = true;
      clearInterval(timer);
    }
    return stop;
  }, [pollRound, completeOnce]);

  function retry() {
    downloadStarted.current = false;
    completionBegun.current = false;
    void runStartSequence();
  }

  const busy = starting || (progress !== null && BUSY_PHASES.includes(progress.phase));
  const percent = progress?.percent ?? null;
  return (
    <div className="flex min-h-full items-center justify-center bg-[linear-gradient(135deg,#7c3aed_0%,#9333ea_45%,#c026d3_100%)] p-6">
      <main className="w-full max-w-[32rem] rounded-3xl bg-[#1e1e1e] p-8 text-center text-white shadow-2xl">
        <h1 className="text-2xl font-semibold">{t('runtimeSetup.title')}</h1>
        <p className="mt-2 text-sm text-white/70">{bundledInstall ? t('runtimeSetup.bundledSubtitle') : t('runtimeSetup.subtitle')}</p>
        {platform && <p className="mt-1 text-xs text-white/50">{t('runtimeSetup.platform', { platform })}</p>}
        {busy && (
          <div className="mt-8 flex flex-col items-center gap-3">
            <Spinner className="size-10 text-white/80" />
            <p className="text-sm text-white/80">{progress ? progressText(progress.message, i18n) : t('runtimeSetup.checking')}</p>
            {percent !== null && (
              <div className="w-full">
                <div
                  role="progressbar"
                  aria-valuemin={0}
                  aria-valuemax={100}
                  aria-valuenow={wholePercent(percent)}
                  className="h-1.5 w-full overflow-hidden rounded-full bg-white/10"
                >
                  <div className="h-full rounded-full bg-[#2c7bff] transition-[width]" style={{ width: `${wholePercent(percent)}%` }} />
                </div>
                <p className="mt-1 text-xs text-white/70">{wholePercent(percent)}%</p>
              </div>
            )}
          </div>
        )}
        {error && (
          <div className="mt-6 space-y-4">
            <div role="alert" className="space-y-1 break-words text-sm text-red-300">
              <p>{error.key ? t(error.key) : error.text}</p>
              {error.detail && <p className="text-xs text-red-300/80">{error.detail}</p>}
            </div>
            {!bundledInstall && (
              <button
                type="button"
                onClick={retry}
                className="w-full rounded-lg bg-[#2c7bff] px-4 py-2.5 text-sm font-medium text-white hover:bg-[#1a6ef5]"
              >
                {t('runtimeSetup.retry')}
              </button>
            )}
          </div>
        )}
      </main>
    </div>
  );
}
