import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { LoadedProject } from './loadProject';

const read = vi.hoisted(() => ({ result: undefined as unknown as Promise<LoadedProject> }));
const warmed = vi.hoisted(() => ({ fonts: vi.fn(), image: vi.fn(), fontCode: vi.fn() }));
vi.mock('./loadProject', () => ({ loadEditorProject: () => read.result }));
vi.mock('../actions/warmPageFonts', () => {
  warmed.fontCode();
  return { warmPageFonts: warmed.fonts };
});
vi.mock('../canvas/warmup', () => ({ warmPageImage: warmed.image }));

const { editorLoad, startEditorLoad } = await import('./earlyLoad');

const page = { tag: 'Frame', children: [{ tag: 'Text', text: '你好', fontFamily: 'alibaba-puhuiti' }] };
const loaded = { kind: 'loaded', input: { imageUrl: 'asset://page.png', targetLang: 'zh', initialCanvas: page }, document: {} } as unknown as LoadedProject;

describe('the early load of an editor address', () => {
  beforeEach(() => vi.clearAllMocks());

  it('asks for the faces\' code with the read and starts the picture and faces as soon as the project is read', async () => {
    let answer!: (value: LoadedProject) => void;
    read.result = new Promise((resolve) => (answer = resolve));
    startEditorLoad('p1', '');
    await vi.waitFor(() => expect(warmed.fontCode).toHaveBeenCalled());
    expect(warmed.fonts).not.toHaveBeenCalled();
    answer(loaded);
    await vi.waitFor(() => expect(warmed.fonts).toHaveBeenCalledWith((loaded as { input: unknown }).input));
    expect(warmed.image).toHaveBeenCalledWith('asset://page.png');
  });

  it.each([{ kind: 'not-found' }, { kind: 'failed', reason: 'x' }] as LoadedProject[])('starts no faces when the project is not there ($kind)', async (result) => {
    read.result = Promise.resolve(result);
    startEditorLoad('p2', '');
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(warmed.fonts).not.toHaveBeenCalled();
  });

  it('a read for another project while the early one is out is its own', async () => {
    const other = { ...loaded, input: { ...(loaded as { input: object }).input, imageUrl: 'asset://other.png' } } as LoadedProject;
    read.result = new Promise(() => undefined);
    startEditorLoad('p3', '');
    read.result = Promise.resolve(other);
    await expect(editorLoad('p4', '')).resolves.toBe(other);
    await vi.waitFor(() => expect(warmed.image).toHaveBeenCalledWith('asset://other.png'));
  });

  it.each([
    ['read', loaded, ['asset://page.png']],
    ['not there', { kind: 'not-found' } as LoadedProject, []],
  ])('a failed request for the faces\' code leaves the read and the page\'s picture alone (project %s)', async (_name, result, pictures) => {
    vi.resetModules();
    vi.doMock('../actions/warmPageFonts', () => {
      throw new Error('chunk not loaded');
    });
    const fresh = await import('./earlyLoad');
    read.result = Promise.resolve(result);
    fresh.startEditorLoad('p5', '');
    await expect(fresh.editorLoad('p5', '')).resolves.toBe(result);
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(warmed.image.mock.calls.map(([url]) => url)).toEqual(pictures);
    expect(warmed.fonts).not.toHaveBeenCalled();
    vi.doUnmock('../actions/warmPageFonts');
  });
});
