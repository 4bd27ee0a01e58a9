import { describe, expect, it, vi } from 'vitest';
import { renderHook } from 'vitest-browser-react';
import { usePolled, type PollOptions } from './usePolled';

// A query whose answers the test gives out one by one, in any order.
function heldQuery<T>() {
  const pending: { answer: (value: T) => void; fail: (error: unknown) => void }[] = [];
  const query = () => new Promise<T>((answer, fail) => pending.push({ answer, fail }));
  return { query, pending };
}

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
// Generous: a busy machine may hold timers back, never bring them forward.
const until = (condition: () => boolean) => vi.waitUntil(condition, { timeout: 10_000 });

describe('usePolled', () => {
  it('never lets an older answer overwrite a newer one', async () => {
    const { query, pending } = heldQuery<string>();
    const { result } = renderHook(() => usePolled(query, { interval: 20, timing: 'fixed' }));
    await until(() => pending.length >= 2);
    pending[1].answer('newer');
    await until(() => result.current.answer === 'newer');
    pending[0].answer('older');
    pending[0].fail('late failure');
    await pause(10);
    expect(result.current.answer).toBe('newer');
    expect(result.current.failed).toBe(false);
  });

  it('a change made on the page is newer than every answer on its way', async () => {
    const { query, pending } = heldQuery<string[]>();
    const rendered: unknown[] = [];
    const { result } = renderHook(() => {
      const polled = usePolled(query, { interval: 60_000, timing: 'fixed' });
      rendered.push(polled.answer);
      return polled;
    });
    await until(() => pending.length === 1);
    result.current.replace(() => ['kept']);
    await until(() => result.current.answer?.[0] === 'kept');
    pending[0].answer(['stale']);
    // The restart renders after the late answer has been weighed, so a shown stale answer would be seen.
    result.current.refresh();
    await until(() => pending.length === 2);
    pending[1].answer(['fresh']);
    await until(() => result.current.answer?.[0] === 'fresh');
    expect(rendered).not.toContainEqual(['stale']);
  });

  it('an answer the same as the shown one renders nothing, and a changed one renders once', async () => {
    const { query, pending } = heldQuery<{ rows: string[] }>();
    let renders = 0;
    const same = vi.fn((shown: { rows: string[] }, next: { rows: string[] }) => shown.rows.join() === next.rows.join());
    const { result } = renderHook(() => {
      renders += 1;
      return usePolled(query, { interval: 15, timing: 'fixed', same });
    });
    await until(() => pending.length >= 1);
    pending[0].answer({ rows: ['a'] });
    await until(() => result.current.answer !== undefined);
    const shown = result.current.answer;
    const rendersShown = renders;
    for (let i = 1; i <= 5; i++) {
      await until(() => pending.length > i);
      pending[i].answer({ rows: ['a'] });
      await until(() => same.mock.calls.length >= i);
    }
    await pause(30);
    expect(renders).toBe(rendersShown);
    expect(result.current.answer).toBe(shown);
    await until(() => pending.length > 6);
    pending[6].answer({ rows: ['b'] });
    await until(() => result.current.answer?.rows[0] === 'b');
    await pause(30);
    expect(renders).toBe(rendersShown + 1);
  });

  it.each<[string, Partial<PollOptions<number>>, number]>([
    ['chained stops at the answer that ends it', { timing: 'chained', until: (n) => n >= 3 }, 3],
    ['fixed stops at the answer that ends it', { timing: 'fixed', until: (n) => n >= 3 }, 3],
  ])('%s', async (_case, options, calls) => {
    let asked = 0;
    let open = 0;
    let overlapped = false;
    const query = async () => {
      asked += 1;
      open += 1;
      overlapped ||= open > 1;
      await pause(5);
      open -= 1;
      return asked;
    };
    const { result } = renderHook(() => usePolled(query, { interval: 15, timing: 'fixed', ...options }));
    await until(() => result.current.answer === 3);
    // A fixed poll may have sent one more query before the ending answer came; none goes out after it.
    const askedAtEnd = asked;
    await pause(80);
    expect(asked).toBe(askedAtEnd);
    if (options.timing === 'chained') {
      expect(asked).toBe(calls);
      expect(overlapped).toBe(false);
    }
  });

  it('a failure keeps what was shown until the next answer, ends polling when asked to, and refresh starts it again', async () => {
    let again: (answer: string) => void = () => undefined;
    const answers: (() => Promise<string>)[] = [async () => 'first', async () => Promise.reject(new Error('down')), () => new Promise((resolve) => (again = resolve))];
    const query = vi.fn(() => answers.shift()!());
    const { result } = renderHook(() => usePolled(query, { interval: 10, timing: 'chained', stopOnFailure: true, until: (answer) => answer === 'again' }));
    await until(() => result.current.failed);
    expect(result.current.answer).toBe('first');
    await pause(50);
    expect(query).toHaveBeenCalledTimes(2);
    result.current.refresh();
    await until(() => query.mock.calls.length === 3);
    expect(result.current.failed).toBe(true);
    again('again');
    await until(() => result.current.answer === 'again');
    expect(result.current.failed).toBe(false);
  });

  it('waits one interval before the first query when asked to, and asks nothing while disabled', async () => {
    let enabledAt = 0;
    const askedAfter: number[] = [];
    const query = vi.fn(async () => {
      askedAfter.push(performance.now() - enabledAt);
      return 'answer';
    });
    const { result, rerender } = renderHook((props?: { enabled: boolean }) => usePolled(query, { interval: 100, timing: 'fixed', delayFirst: true, until: () => true, enabled: props?.enabled }), {
      initialProps: { enabled: false },
    });
    await pause(150);
    expect(query).not.toHaveBeenCalled();
    enabledAt = performance.now();
    rerender({ enabled: true });
    await until(() => result.current.answer === 'answer');
    expect(askedAfter).toHaveLength(1);
    expect(askedAfter[0]).toBeGreaterThanOrEqual(90);
  });
});
