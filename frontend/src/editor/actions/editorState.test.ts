import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EditorStore } from './editorState';

// A frame is one timer here: its callback runs first, then the tasks it queued.
beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => setTimeout(() => callback(0), 16));
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('changes from the canvas', () => {
  it('marks the changes made inside the work, to its promise’s end, and none after', async () => {
    const store = new EditorStore();
    const seen: boolean[] = [];
    store.subscribe(() => seen.push(store.get().changedOnCanvas));
    store.update({ zoomScale: 2 });
    await store.whileOnCanvas(() => store.update({ selectedLayerId: 'a' }));
    await vi.runAllTimersAsync();
    await store.whileOnCanvas(async () => {
      await Promise.resolve();
      store.update({ selectedLayerId: 'b' });
    });
    await vi.runAllTimersAsync();
    store.update({ zoomScale: 3 });
    expect(seen).toEqual([false, true, true, false]);
  });

  it('are heard after the coming paint, once for all, and at once when another change follows', async () => {
    const store = new EditorStore();
    const seen: (string | null)[] = [];
    store.subscribe(() => seen.push(store.get().selectedLayerId));
    await store.whileOnCanvas(() => {
      store.update({ selectedLayerId: 'a' });
      store.update({ selectedElement: null });
    });
    expect(store.get().selectedLayerId).toBe('a');
    expect(seen).toEqual([]);
    await vi.advanceTimersByTimeAsync(17);
    expect(seen).toEqual(['a']);

    await store.whileOnCanvas(() => store.update({ selectedLayerId: 'b' }));
    store.update({ zoomScale: 2 });
    expect(seen).toEqual(['a', 'b']);
    await vi.runAllTimersAsync();
    expect(seen.at(-1)).toBe('b');
  });

  it('ends the mark when the work fails', async () => {
    const store = new EditorStore();
    await expect(store.whileOnCanvas(() => Promise.reject(new Error('no scene')))).rejects.toThrow('no scene');
    store.update({ zoomScale: 2 });
    expect(store.get().changedOnCanvas).toBe(false);
  });
});
