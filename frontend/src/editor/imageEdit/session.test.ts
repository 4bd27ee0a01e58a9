import { describe, expect, it, vi } from 'vitest';

vi.mock('../../backend/shell', () => ({ assetUrl: (path: string) => `asset://localhost/${encodeURIComponent(path)}` }));

const { acceptResult, freshSession, restoreStart, stepBack } = await import('./useEditSession');

describe('edit history', () => {
  const start = { ...freshSession('data:image/png;base64,AA'), startSource: '/w/tmp/edit-source-1.png', currentSource: '/w/tmp/edit-source-1.png' };
  const twice = acceptResult(acceptResult(start, '/w/tmp/inpaint_1.png'), '/w/tmp/inpaint_2.png');

  it('accepts results as the current picture and the pending result', () => {
    expect(twice).toMatchObject({ currentSource: '/w/tmp/inpaint_2.png', pending: '/w/tmp/inpaint_2.png', currentUrl: 'asset://localhost/%2Fw%2Ftmp%2Finpaint_2.png', strokes: [] });
    expect(twice.history).toHaveLength(3);
  });

  it('steps back to the first result, then to the start with nothing pending', () => {
    const once = stepBack(twice);
    expect(once).toMatchObject({ currentSource: '/w/tmp/inpaint_1.png', pending: '/w/tmp/inpaint_1.png' });
    const back = stepBack(once);
    expect(back).toMatchObject({ currentUrl: start.startUrl, currentSource: start.startSource, pending: undefined });
    expect(stepBack(back)).toBe(back);
  });

  it('restores the start', () => {
    expect(restoreStart(twice)).toMatchObject({ currentUrl: start.startUrl, currentSource: start.startSource, pending: undefined, history: [{ displayUrl: start.startUrl }] });
  });
});
