import { describe, expect, it } from 'vitest';
import { EditorStore } from './editorState';

describe('changes from the canvas', () => {
  it('marks the changes made inside the work, to its promise’s end, and none after', async () => {
    const store = new EditorStore();
    const seen: boolean[] = [];
    store.subscribe(() => seen.push(store.get().changedOnCanvas));
    store.update({ zoomScale: 2 });
    await store.whileOnCanvas(() => store.update({ selectedLayerId: 'a' }));
    await store.whileOnCanvas(async () => {
      await Promise.resolve();
      store.update({ selectedLayerId: 'b' });
    });
    store.update({ zoomScale: 3 });
    expect(seen).toEqual([false, true, true, false]);
  });

  it('ends the mark when the work fails', async () => {
    const store = new EditorStore();
    await expect(store.whileOnCanvas(() => Promise.reject(new Error('no scene')))).rejects.toThrow('no scene');
    store.update({ zoomScale: 2 });
    expect(store.get().changedOnCanvas).toBe(false);
  });
});
