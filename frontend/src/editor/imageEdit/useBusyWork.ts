import { useState } from 'react';

const messageOf = (error: unknown) => (error instanceof Error ? error.message : typeof error === 'string' ? error : '').trim();

// Two frames and a zero timer, so the busy layer is on screen before heavy work starts.
const painted = () =>
  new Promise<void>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0))));

const MIN_BUSY_MS = 150;

// One piece of work at a time under a busy text, shown for at least a moment; a failure becomes the
// error shown, its own text first.
export function useBusyWork() {
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState<string | null>(null);

  const run = async (text: string, work: () => Promise<void>, fallback: string) => {
    const started = performance.now();
    setError(null);
    setBusy(text);
    await painted();
    try {
      await work();
    } catch (failure) {
      setError(messageOf(failure) || fallback);
    } finally {
      const left = MIN_BUSY_MS - (performance.now() - started);
      if (left > 0) await new Promise((resolve) => setTimeout(resolve, left));
      setBusy(null);
    }
  };

  const reset = () => {
    setError(null);
    setBusy(null);
  };

  return { busy, error, setError, run, reset };
}
