import type { NodeJson } from '../model/elements';
import { CORNER_DIRECTIONS } from '../model/cornerResize';
import type { IUI } from './leaferModules';
import type { PageSettings } from '../document';
import { PAGE_ID } from '../document';
import { BACKDROP, pageStyle, type Theme } from './pageStyle';
import { loadCanvasLibrary } from './warmup';
import { encodeWebp } from './webp';
import { fitTransform, type ZoomMode } from './zoomFit';

type Lib = typeof import('./leaferModules');
type App = InstanceType<Lib['App']>;
type Frame = InstanceType<Lib['Frame']>;
type Ruler = InstanceType<typeof import('leafer-x-ruler')['Ruler']>;

export interface SceneListener {
  selectionChanged(): void;
  cornerDragStarted(direction: number): void;
  transformDragged(): void;
  transformDragEnded(): void;
  innerEditorClosed(): void;
}

import type { ExportFormat } from '../../files/saveFiles';
export type { ExportFormat };

// The page on the canvas: builds it from node JSON, styles it from the page settings, fits the view and
// renders exports. It knows nothing of history or of React.
export class PageScene {
  // The ruler's code is loaded when rulers are first shown; they are off by default.
  private ruler?: Ruler | Promise<Ruler | undefined>;
  private destroyed = false;
  private warming = false;

  private constructor(
    private readonly lib: Lib,
    readonly app: App,
    private theme: Theme,
    private readonly container: HTMLElement,
    public page: Frame,
  ) {}

  private releaseKeys?: () => void;

  static async create(container: HTMLElement, theme: Theme, showRulers: boolean): Promise<PageScene> {
    const lib = await loadCanvasLibrary();
    const app = new lib.App({ view: container, fill: BACKDROP[theme], editor: {} });
    const page = new lib.Frame({ id: PAGE_ID, x: 0, y: 0 });
    app.tree.add(page);
    const scene = new PageScene(lib, app, theme, container, page);
    if (showRulers) scene.setRulers(true);
    return scene;
  }

  // Replaces the page with one built from JSON (attributes and children).
  loadPage(json: NodeJson): void {
    this.page.remove();
    this.page = new this.lib.Frame({ ...json, id: PAGE_ID, x: 0, y: 0 } as never);
    this.app.tree.add(this.page);
  }

  restorePage(json: NodeJson): void {
    this.page.set(json as never);
  }

  applySettings(settings: PageSettings): void {
    this.page.set(pageStyle(settings) as never);
  }

  pageJson(): NodeJson {
    return this.page.toJSON() as NodeJson;
  }

  pageSize(): { width: number; height: number } {
    return { width: Number(this.page.width ?? 0), height: Number(this.page.height ?? 0) };
  }

  resizePage(width: number, height: number): void {
    this.page.set({ width, height });
  }

  children(): IUI[] {
    return [...(this.page.children ?? [])] as IUI[];
  }

  find(id: string): IUI | undefined {
    const direct = this.children().find((child) => child.id === id);
    return direct ?? ((this.page.findOne(`#${CSS.escape(id)}`) as IUI | undefined) || undefined);
  }

  add(json: NodeJson, index?: number): IUI {
    const node = this.lib.UI.one(json as never) as IUI;
    if (index === undefined) this.page.add(node);
    else this.page.addAt(node, index);
    return node;
  }

  // The library's editor and selection.
  get editor() {
    return this.app.editor;
  }

  selected(): IUI | undefined {
    const list = this.editor.list;
    return (list?.[0] as IUI | undefined) ?? undefined;
  }

  select(node: IUI | undefined): void {
    if (node) this.editor.select(node);
    else this.editor.cancel();
  }

  // The library builds its edit tool on the first selection and its hit canvas on the first hit test:
  // done once while the page is idle, the user's first press finds them made. A selection made by then
  // is left as it is; no one hears of this one.
  warmSelection(): void {
    const { editor } = this;
    const node = this.children().find((child) => child.editable && !child.locked);
    if (!node || editor.list.length > 0 || editor.innerEditing) return;
    const box = node.worldBoxBounds;
    this.app.tree.pick({ x: box.x + box.width / 2, y: box.y + box.height / 2 });
    this.warming = true;
    try {
      editor.select(node);
      editor.cancel();
    } finally {
      this.warming = false;
    }
    this.rearmHitTesting();
  }

  isEditingText(): boolean {
    return this.editor.innerEditing === true;
  }

  // After selections, edits and restores the library can leave hit testing switched off.
  rearmHitTesting(): void {
    const { tree } = this.app;
    tree.hitChildren = true;
    this.page.hitChildren = true;
    if (this.page.overflow === 'hide') this.page.hitSelf = true;
    if (this.editor.selector) this.editor.selector.hittable = true;
    if (this.editor.innerEditing) this.editor.closeInnerEditor();
    if (!this.editor.editing) this.editor.editBox.unload();
  }

  listen(listener: SceneListener): void {
    const { EditorEvent, InnerEditorEvent, DragEvent } = this.lib;
    const editor = this.editor;
    editor.on(EditorEvent.SELECT, () => this.warming || listener.selectionChanged());
    editor.on(InnerEditorEvent.CLOSE, () => listener.innerEditorClosed());
    editor.on(DragEvent.START, (e: { target?: { direction?: number; pointType?: string } }) => {
      const point = e.target;
      if (point?.pointType === 'resize' && CORNER_DIRECTIONS.includes(point.direction ?? -1)) listener.cornerDragStarted(point.direction!);
    });
    editor.on(DragEvent.DRAG, () => listener.transformDragged());
    this.app.on(DragEvent.END, () => listener.transformDragEnded());
  }

  // View.
  setTheme(theme: Theme, showRulers: boolean): void {
    this.theme = theme;
    this.app.fill = BACKDROP[theme];
    const ruler = this.loadedRuler();
    ruler?.changeTheme(theme);
    if (showRulers) ruler?.forceRender();
  }

  setRulers(shown: boolean): void {
    const ruler = this.loadedRuler();
    if (ruler) {
      ruler.enabled = shown;
      if (shown) ruler.forceRender();
    } else if (shown && !this.ruler) {
      this.ruler = import('leafer-x-ruler').then(({ Ruler }) => {
        if (this.destroyed) return undefined;
        const made = new Ruler(this.app, { enabled: true, theme: this.theme, unit: 'px' });
        this.ruler = made;
        made.forceRender();
        return made;
      });
    } else if (this.ruler instanceof Promise) {
      // Shown and hidden again while its code loads: it arrives in the state asked for last.
      void this.ruler.then((made) => made && this.setRulers(shown));
    }
  }

  private loadedRuler(): Ruler | undefined {
    return this.ruler instanceof Promise ? undefined : this.ruler;
  }

  viewSize(): { width: number; height: number } {
    return { width: this.container.clientWidth, height: this.container.clientHeight };
  }

  resizeView(): void {
    const { width, height } = this.viewSize();
    // The density too: once given a size, the library no longer follows the screen's on its own.
    this.app.resize({ width: Math.max(width, 1), height: Math.max(height, 32), pixelRatio: devicePixelRatio });
    this.loadedRuler()?.resize();
  }

  zoom(mode: ZoomMode | 'in' | 'out'): void {
    const tree = this.app.tree;
    if (typeof mode === 'number' || mode === 'in' || mode === 'out') {
      tree.zoom(mode);
      return;
    }
    const fit = fitTransform(mode, this.viewSize(), this.pageSize());
    if (fit) tree.set({ x: fit.x, y: fit.y, scaleX: fit.scale, scaleY: fit.scale });
  }

  scale(): number {
    return Number(this.app.tree.scaleX ?? 1);
  }

  // The page at one image pixel per page pixel, without the selection box.
  async exportPage(format: ExportFormat): Promise<Blob> {
    if (format === 'webp') {
      const result = await this.page.export('canvas', { pixelRatio: 1 });
      const canvas = result.data as { context: CanvasRenderingContext2D; pixelWidth: number; pixelHeight: number } | undefined;
      if (!canvas) throw result.error ?? new Error('Failed to export canvas image');
      return encodeWebp(canvas.context.getImageData(0, 0, canvas.pixelWidth, canvas.pixelHeight));
    }
    const result = await this.page.export(format, { pixelRatio: 1, blob: true, quality: 1 });
    const data = result.data;
    if (data instanceof Blob) return data;
    if (typeof data === 'string' && data.startsWith('data:')) return (await fetch(data)).blob();
    throw result.error ?? new Error('Failed to export canvas image');
  }

  // The canvas's own keys (arrows move the selection) are held back while covered(): a dialog over the
  // page takes the keys. A key let go always reaches the canvas, so none stays held down in it.
  holdKeysWhile(covered: () => boolean): void {
    const gate = (event: KeyboardEvent) => {
      const { interaction } = this.app;
      if (interaction) interaction.config.keyEvent = event.type === 'keyup' || !covered();
    };
    window.addEventListener('keydown', gate, true);
    window.addEventListener('keyup', gate, true);
    this.releaseKeys = () => {
      window.removeEventListener('keydown', gate, true);
      window.removeEventListener('keyup', gate, true);
    };
  }

  destroy(): void {
    this.releaseKeys?.();
    this.destroyed = true;
    this.loadedRuler()?.dispose();
    this.app.destroy();
  }
}
