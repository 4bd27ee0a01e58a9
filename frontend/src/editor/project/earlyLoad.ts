import { loadCanvasLibrary, warmPageImage } from '../canvas/warmup';
import { loadEditorProject, type LoadedProject } from './loadProject';

// A page load on an editor's address reads its project at once, before the start-up gate is
// decided and the editor's chunk is in, so that the page's picture starts as early as it can.
let early: { projectId: string; assetBase: string; result: Promise<LoadedProject> } | undefined;

// Reads a project and starts its picture and the faces its texts use. The faces' code is asked for
// with the read, not after it: fetched once the read is in, it put a chunk's round trip (behind a
// busy main thread) before the first face's request.
function load(projectId: string | undefined, assetBase: string): Promise<LoadedProject> {
  const result = loadEditorProject(projectId, assetBase, warmPageImage);
  const fontCode = loadFontCode();
  void result.then(async (loaded) => {
    if (loaded.kind !== 'loaded') return;
    warmPageImage(loaded.input.imageUrl);
    const { warmPageFonts } = await fontCode;
    await warmPageFonts(loaded.input);
  }).catch(() => undefined);
  return result;
}

export function startEditorLoad(projectId: string, assetBase: string): void {
  early = { projectId, assetBase, result: load(projectId, assetBase) };
}

// The early read when it is for this project (once), else a fresh one.
export function editorLoad(projectId: string | undefined, assetBase: string): Promise<LoadedProject> {
  const taken = early;
  early = undefined;
  if (taken && taken.projectId === projectId && taken.assetBase === assetBase) return taken.result;
  return load(projectId, assetBase);
}

const loadFontCode = () => {
  const code = import('../actions/warmPageFonts');
  code.catch(() => undefined);
  return code;
};

// The code an open needs before it can show its page, the canvas library's and the faces' loader,
// asked for ahead of any open: an open from inside the running app then waits for none of it.
export function loadEditorCode(): void {
  loadFontCode();
  loadCanvasLibrary().catch(() => undefined);
}
