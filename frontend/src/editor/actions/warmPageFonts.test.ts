import { afterEach, describe, expect, it, vi } from 'vitest';
import { getEditorTargetLang, setEditorTargetLang, type FontUse } from '../fonts';

const loaded = vi.hoisted(() => ({ uses: [] as FontUse[][] }));
vi.mock('../fonts', async (original) => ({
  ...(await original<typeof import('../fonts')>()),
  loadEditorFontsFor: (uses: FontUse[]) => {
    loaded.uses.push(uses);
    return Promise.resolve();
  },
}));

const { warmPageFonts } = await import('./warmPageFonts');

const page = { tag: 'Frame', children: [{ tag: 'Text', text: '', fontFamily: 'unknown-face' }] };
const input = (targetLang: string) => ({ projectId: 'late', imageUrl: '', fileName: 'p.png', targetLang, initialCanvas: page });

afterEach(() => {
  setEditorTargetLang(undefined);
  loaded.uses = [];
});

describe('warming a page\'s faces', () => {
  it('picks the faces by its own project\'s language and leaves the open editor\'s alone', async () => {
    setEditorTargetLang('ja');
    await warmPageFonts(input('th'));
    expect(getEditorTargetLang()).toBe('ja');
    expect(loaded.uses[0].map((use) => use.id)).toEqual(['noto-sans-thai']);
  });
});
