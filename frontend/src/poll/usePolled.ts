import { useCallback, useEffect, useRef, useState } from 'react';
import { AnswerOrder } from './answerOrder';

export interface PollOptions<T> {
  interval: number;
  // 'fixed': a query every interval whether or not the last one answered; 'chained': the next
  // query `interval` after each answer, so queries never overlap.
  timing: 'fixed' | 'chained';
  // The answer after which polling ends.
  until?: (answer: T) => boolean;
  // A failed query ends polling (refresh starts it again); otherwise polling goes on.
  stopOnFailure?: boolean;
  // The first query waits one interval instead of going out at once.
  delayFirst?: boolean;
  // An answer equal to the shown one keeps the shown one, so nothing renders again.
  same?: (shown: T, next: T) => boolean;
  // Polling runs while this is true and starts over whenever it turns true again.
  enabled?: boolean;
}

export interface Polled<T> {
  answer: T | undefined;
  // The last query failed; what was shown stays.
  failed: boolean;
  failure: unknown;
  loading: boolean;
  // Starts polling over with a query at once; a shown failure stays until the next answer, so an
  // empty list is never taken for "no items" meanwhile.
  refresh(): void;
  // A change made on the page itself: shown at once and newer than every answer on its way.
  replace(change: (shown: T | undefined) => T): void;
}

interface Shown<T> {
  answer: T | undefined;
  failed: boolean;
  failure: unknown;
  loading: boolean;
}

const INITIAL: Shown<never> = { answer: undefined, failed: false, failure: undefined, loading: true };

// Every poll of the page. An answer or failure is shown only when nothing newer has been shown, so
// a slow answer never overwrites a fresher one; leaving the page stops the timer and ignores
// answers still under way.
export function usePolled<T>(query: () => Promise<T>, options: PollOptions<T>): Polled<T> {
  const [shown, setShown] = useState<Shown<T>>(INITIAL);
  // What is shown, kept here as well so that an answer is weighed against it without asking React
  // to render: an unchanged answer then costs no render at all.
  const current = useRef<Shown<T>>(INITIAL);
  const show = useCallback((next: Shown<T>) => {
    if (next === current.current) return;
    current.current = next;
    setShown(next);
  }, []);
  const [round, setRound] = useState(0);
  const order = useRef(new AnswerOrder());
  // The latest query and options, read when a query goes out: new identities restart nothing.
  const latest = useRef({ query, options });
  latest.current = { query, options };
  const enabled = options.enabled ?? true;

  useEffect(() => {
    if (!enabled) return undefined;
    const { interval, timing, delayFirst } = latest.current.options;
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const stop = () => {
      live = false;
      clearTimeout(timer);
      clearInterval(timer);
    };
    const next = () => {
      if (live && timing === 'chained') timer = setTimeout(ask, interval);
    };
    function ask() {
      const ticket = order.current.send();
      latest.current.query().then(
        (answer) => {
          if (!live || !order.current.claim(ticket)) return;
          const { until, same } = latest.current.options;
          const before = current.current;
          const kept = before.answer !== undefined && same?.(before.answer, answer) ? before.answer : answer;
          if (kept !== before.answer || before.failed || before.loading) show({ answer: kept, failed: false, failure: undefined, loading: false });
          if (until?.(answer)) stop();
          else next();
        },
        (failure: unknown) => {
          if (!live || !order.current.claim(ticket)) return;
          show({ ...current.current, failed: true, failure, loading: false });
          if (latest.current.options.stopOnFailure) stop();
          else next();
        },
      );
    }
    if (timing === 'fixed') {
      if (!delayFirst) ask();
      timer = setInterval(ask, interval);
    } else {
      if (delayFirst) next();
      else ask();
    }
    return stop;
  }, [enabled, round, show]);

  const refresh = useCallback(() => setRound((count) => count + 1), []);
  const replace = useCallback((change: (shown: T | undefined) => T) => {
    order.current.supersede();
    show({ ...current.current, answer: change(current.current.answer) });
  }, [show]);

  return { ...shown, refresh, replace };
}
