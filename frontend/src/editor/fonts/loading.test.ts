import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// A stand-in for the webview's font loader: faces are added, loaded and checked by descriptor.
function fakeFontLoader(unavailable: string[], failing = false) {
  const added: { family: string; source: string; descriptors: FontFaceDescriptors }[] = [];
  const fonts = {
    add: (face: { family: string; source: string; descriptors: FontFaceDescriptors }) => added.push(face),
    load: vi.fn(async (descriptor: string) => {
      if (failing) throw new Error('network down');
      return [descriptor];
    }),
    check: (descriptor: string, _text?: string) => !unavailable.includes(descriptor),
  };
  class FakeFontFace {
    constructor(
      public family: string,
      public source: string,
      public descriptors: FontFaceDescriptors,
    ) {}
    load() {
      return Promise.resolve(this);
    }
  }
  vi.stubGlobal('document', { fonts });
  vi.stubGlobal('FontFace', FakeFontFace);
  return { added, fonts };
}

// Each test takes a fresh copy of the loader (its faces and preload are kept per module). The copy is
// fetched from the test runner's main process, which a loaded machine answers slowly: the module is
// transformed once while the file is collected, and the tests allow for the fetches behind the others.
await import('./loading');
beforeEach(() => vi.resetModules());
afterEach(() => vi.unstubAllGlobals());

describe('editor font loading', { timeout: 30_000 }, () => {
  it('adds every face of a font once and checks each weight by its descriptor', async () => {
    const loader = fakeFontLoader([]);
    const { ensureEditorFontLoaded } = await import('./loading');
    const log: string[] = [];
    await ensureEditorFontLoaded('noto-sans-kr', (line) => log.push(line));
    await ensureEditorFontLoaded('noto-sans-kr', (line) => log.push(line));
    expect(log).toEqual([]);
    expect(loader.added).toHaveLength(4);
    expect(loader.added[0]).toMatchObject({
      family: 'Noto Sans KR',
      source: 'url("/fonts/editor/noto-sans-kr-korean-400.woff2") format("woff2")',
      descriptors: { weight: '400', style: 'normal', display: 'swap' },
    });
    expect(loader.added[1].descriptors.unicodeRange).toMatch(/^U\+0000-00FF,/);
    expect(loader.fonts.load.mock.calls.slice(0, 2)).toEqual([['normal 16px "Noto Sans KR"'], ['bold 16px "Noto Sans KR"']]);
  });

  it('reports an unavailable face and a loader failure on the fonts log', async () => {
    fakeFontLoader(['bold 16px "Open Sans"']);
    const loading = await import('./loading');
    const log: string[] = [];
    await loading.ensureEditorFontLoaded('open-sans', (line) => log.push(line));
    await loading.ensureEditorFontLoaded('no-such-font', (line) => log.push(line));
    expect(log).toEqual(['webview font unavailable id=open-sans family=Open Sans weight=700']);

    vi.resetModules();
    fakeFontLoader([], true);
    const failing = await import('./loading');
    await failing.ensureEditorFontLoaded('caveat', (line) => log.push(line));
    expect(log.at(-1)).toBe('webview font load error id=caveat network down');
  });

  it('loads for a page only the weights its texts use, each with the characters it must draw', async () => {
    const loader = fakeFontLoader(['bold 16px "Inter"']);
    const { loadEditorFontsFor } = await import('./loading');
    const log: string[] = [];
    await loadEditorFontsFor(
      [
        { id: 'noto-sans-kr', bold: false, text: '안녕' },
        { id: 'noto-sans-kr', bold: false, text: 'Hi' },
        { id: 'inter', bold: true, text: 'Go' },
        { id: 'no-such-font', bold: false, text: 'x' },
      ],
      (line) => log.push(line),
    );
    expect(loader.fonts.load.mock.calls).toEqual([
      ['normal 16px "Noto Sans KR"', '안녕Hi'],
      ['bold 16px "Inter"', 'Go'],
    ]);
    expect(new Set(loader.added.map((face) => face.family))).toEqual(new Set(['Noto Sans KR', 'Inter']));
    expect(log).toEqual(['webview font unavailable id=inter family=Inter weight=700']);
  });

  it('preloads the whole catalogue once for every caller', async () => {
    const loader = fakeFontLoader([]);
    const { preloadEditorFonts } = await import('./loading');
    const first = preloadEditorFonts();
    expect(preloadEditorFonts()).toBe(first);
    await first;
    expect(new Set(loader.added.map((face) => face.family)).size).toBe(26);
  });
});
