// A real editor controller over a real canvas in the test page, with a host that keeps its settings in
// memory and records what it was asked to save.
import { EditorController } from '../editor/actions/editorController';
import type { EditorHost } from '../editor/actions/editorHost';
import type { EditorInput } from '../editor/actions/editorInput';
import type { FontRules } from '../editor/actions/fontRules';
import type { NodeJson } from '../editor/model/elements';
import type { PageScene } from '../editor/canvas/pageScene';
import { backendImageEngine } from '../editor/project/backendImageEngine';
import { newPageSettings, type PageSettings } from '../editor/document';

// A plain picture as a data URL.
export function pictureUrl(width: number, height: number, colour = '#cc3333'): string {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d')!;
  context.fillStyle = colour;
  context.fillRect(0, 0, width, height);
  return canvas.toDataURL('image/png');
}

// Fonts are the font module's concern; here every id is its own family and nothing needs loading.
const FONTS: FontRules = {
  setTargetLang: () => undefined,
  preloadAll: () => Promise.resolve(),
  loadFor: () => Promise.resolve(),
  ensureLoaded: () => Promise.resolve(),
  normalizedId: (value) => value || 'alibaba-puhuiti',
  family: (id) => id,
};

export interface EditorFixture {
  host: EditorHost;
  controller: EditorController;
  container: HTMLElement;
  settings(): PageSettings;
  saved: NodeJson[];
  // The controller's scene, read as the tests' window on the canvas.
  scene(): PageScene;
  open(input?: Partial<EditorInput>, settings?: PageSettings): Promise<void>;
  remove(): void;
}

export function editorInput(overrides: Partial<EditorInput> = {}): EditorInput {
  return { projectId: 'p1', imageUrl: pictureUrl(400, 300), fileName: 'page.png', initialCanvas: null, ...overrides };
}

export function editorFixture(): EditorFixture {
  const container = document.createElement('div');
  container.style.cssText = 'width: 640px; height: 480px; position: relative';
  document.body.append(container);
  let settings = newPageSettings();
  const saved: NodeJson[] = [];
  const host: EditorHost = {
    assetBase: '',
    fonts: FONTS,
    settings: () => settings,
    replaceSettings: (next) => {
      settings = next;
    },
    confirmDeleteBaseImage: () => Promise.resolve(true),
    saveProject: async (page) => {
      saved.push(page);
    },
    saveExport: () => Promise.resolve(),
    reportSaveFailure: (error) => {
      throw error;
    },
    // The dialog's engine answers through the page's fake shell.
    engine: backendImageEngine,
  };
  const controller = new EditorController(host);
  return {
    host,
    controller,
    container,
    settings: () => settings,
    saved,
    scene: () => (controller as unknown as { scene: PageScene }).scene,
    open(input = {}, initial = newPageSettings()) {
      settings = initial;
      return controller.open(container, editorInput(input), 'light');
    },
    remove() {
      controller.close();
      container.remove();
    },
  };
}
