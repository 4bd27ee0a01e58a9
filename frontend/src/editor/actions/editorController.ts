import { PageScene, type ExportFormat } from '../canvas/pageScene';
import type { PageSettings } from '../document';
import type { Theme } from '../canvas/pageStyle';
import { naturalSize } from '../canvas/naturalSize';
import { pageImageSettled } from '../canvas/warmup';
import { scaledType, cornerFactor, type TextMetrics } from '../model/cornerResize';
import type { ZoomMode } from '../canvas/zoomFit';
import type { IText, IUI } from '../canvas/leaferModules';
import { ACTIONS, changeKind, Undo, type ActionArgs, type ActionContext, type ActionName } from './editorActions';
import type { EditorInput } from './editorInput';
import { EditorStore } from './editorState';
import { pasteFrom, TEXT_DEFAULTS, type NodeJson } from '../model/elements';
import type { FontRules } from './fontRules';
import { EMPTY_HISTORY, Entry, Force, record, step } from './history';
import { layerEntries } from '../model/layers';
import { pageFontUses } from './pageFonts';
import { readElement } from '../model/elementProperties';
import { dialogOpen, isTypingTarget, shortcutFor } from './shortcuts';
import { waitForArea } from './waitForArea';

// The editor's way back to the project: saving, exporting, asking and telling the user.
export interface EditorHost {
  assetBase: string;
  fonts: FontRules;
  settings(): PageSettings;
  replaceSettings(settings: PageSettings): void;
  confirmDeleteBaseImage(): Promise<boolean>;
  saveProject(page: NodeJson, coverPng: Blob | undefined): Promise<void>;
  saveExport(image: Blob, format: ExportFormat): Promise<void>;
  reportSaveFailure(error: unknown): void;
}

// What one history entry holds: the page and its settings. The rulers are a view choice, not an edit.
interface Snapshot {
  page: NodeJson;
  settings: PageSettings;
}

// WebKitGTK has no idle callback; a pause after the first paint serves there.
function whenIdle(work: () => void): void {
  if (typeof requestIdleCallback === 'function') requestIdleCallback(work, { timeout: 5000 });
  else setTimeout(work, 1500);
}

function walkTexts(node: IUI, visit: (text: IText) => void): void {
  if (node.tag === 'Text') visit(node as IText);
  (node.children as IUI[] | undefined)?.forEach((child) => walkTexts(child, visit));
}

// One per editor view: owns the scene of the open project, its history and the clipboard, and applies
// every action in one place together with its undo policy.
export class EditorController {
  readonly store = new EditorStore();
  private scene?: PageScene;
  private generation = 0;
  private clipboard: NodeJson | null = null;
  private corner?: { node: IText; start: TextMetrics };
  private stopWatching?: () => void;
  // An open gesture, with the history index and the kind of the change it recorded last.
  private gesture?: { index?: number; kind?: string };

  constructor(private readonly host: EditorHost) {}

  private get ready(): PageScene | undefined {
    return this.store.get().ready ? this.scene : undefined;
  }

  // Builds the scene of a project; a newer call supersedes one still building.
  // Every await is followed by a check that this build is still the current one: a superseded build
  // must not touch the next project's scene, settings or watchers.
  async open(container: HTMLElement, input: EditorInput, theme: Theme): Promise<void> {
    const generation = ++this.generation;
    const current = () => generation === this.generation;
    this.close();
    const { fonts } = this.host;
    fonts.setTargetLang(input.targetLang);
    const settings = this.host.settings();
    // The page's own faces load while the canvas library arrives, so its first layout is in its fonts.
    const pageFonts = fonts.loadFor(pageFontUses(input.initialCanvas, fonts));
    await waitForArea(container);
    if (!current()) return;
    const [scene] = await Promise.all([PageScene.create(container, theme, settings.showRulers === true), pageFonts]);
    if (!current()) return scene.destroy();
    this.scene = scene;
    scene.holdKeysWhile(() => dialogOpen(document));

    let width = Number(settings.width) || 0;
    let height = Number(settings.height) || 0;
    if (!(width > 0 && height > 0)) {
      const natural = await naturalSize(input.imageUrl);
      if (!current()) return;
      if (natural) ({ width, height } = natural);
    }
    if (input.initialCanvas) {
      const stored = input.initialCanvas;
      scene.loadPage({ tag: 'Frame', width: Number(stored.width) || width, height: Number(stored.height) || height, editable: false, hitChildren: true, children: (stored.children as NodeJson[]) ?? [] });
    } else {
      scene.loadPage({
        tag: 'Frame', width, height, editable: true, hitChildren: true,
        children: [{ tag: 'Image', id: 'editor-image', name: input.fileName, url: input.imageUrl, x: 0, y: 0, width, height, editable: false, draggable: false, hittable: true, locked: true }],
      });
    }
    this.normalizeFonts(false);
    this.applyTextDefaults();
    scene.applySettings(settings);
    this.patchSettings(scene.pageSize());
    scene.resizeView();
    this.fit();
    scene.app.waitViewReady(() => current() && this.fit());
    this.store.update({ history: EMPTY_HISTORY, zoomMode: 'auto', selectedLayerId: null });
    this.snapshot();

    scene.listen({
      selectionChanged: () => this.selectionChanged(),
      cornerDragStarted: () => this.cornerStarted(),
      transformDragged: () => this.cornerDragged(),
      transformDragEnded: () => this.dragEnded(),
      innerEditorClosed: () => this.dragEnded(),
    });
    scene.app.tree.on('zoom', () => this.store.update({ zoomScale: scene.scale() }));
    this.stopWatching = this.watchArea(container, scene);
    scene.rearmHitTesting();
    this.store.update({ ready: true, zoomMode: 'auto', zoomScale: scene.scale() });

    // The rest of the catalogue follows once the page and its picture are in and the webview is idle;
    // a text that moved to a font meanwhile (undo, a pick) is measured again once every font is in.
    await pageImageSettled();
    if (!current()) return;
    await new Promise<void>((resolve) => whenIdle(resolve));
    if (!current()) return;
    await fonts.preloadAll();
    if (!current()) return;
    walkTexts(scene.page as unknown as IUI, (text) => text.forceUpdate('fontFamily'));
  }

  close(): void {
    this.stopWatching?.();
    this.stopWatching = undefined;
    this.scene?.destroy();
    this.scene = undefined;
    this.corner = undefined;
    this.gesture = undefined;
    this.store.update({ ready: false, layers: [], history: EMPTY_HISTORY, selectedLayerId: null, selectedElement: null });
  }

  // The one place where actions run and their undo policy is applied.
  async dispatch<K extends ActionName>(name: K, ...args: ActionArgs<K>): Promise<void> {
    const scene = this.ready;
    if (!scene) return;
    const act = ACTIONS[name] as unknown as { undo: Undo; perform(ctx: ActionContext, ...a: unknown[]): unknown };
    const result = await act.perform(this.context(scene), ...args);
    if (result === false || scene !== this.scene) return;
    if (act.undo !== Undo.Skip) this.snapshot(act.undo === Undo.RecordForced ? Force.Yes : Force.No, changeKind(name, args));
  }

  undo(): void {
    this.restore('undo');
  }

  // Between these two calls a change of the same kind as the one before replaces its entry, so a
  // slider drag or a held spin button is one undo step, while a field committed by the same press
  // keeps a step of its own.
  beginGesture(): void {
    this.gesture ??= {};
  }

  endGesture(): void {
    this.gesture = undefined;
  }

  redo(): void {
    this.restore('redo');
  }

  setTheme(theme: Theme): void {
    this.scene?.setTheme(theme, this.host.settings().showRulers === true);
  }

  async saveProject(): Promise<void> {
    const scene = this.ready;
    if (!scene || this.store.get().isSaving) return;
    const keep = this.store.get().selectedLayerId;
    this.store.update({ isSaving: true });
    try {
      scene.select(undefined);
      const cover = await scene.exportPage('png');
      await this.host.saveProject(this.pageForSave(scene), cover);
      if (keep) scene.select(scene.find(keep));
    } catch (error) {
      this.host.reportSaveFailure(error);
    } finally {
      this.store.update({ isSaving: false });
    }
  }

  async exportImage(format: ExportFormat): Promise<void> {
    const scene = this.ready;
    if (!scene || this.store.get().isSaving) return;
    const keep = this.store.get().selectedLayerId;
    this.store.update({ isSaving: true });
    try {
      scene.select(undefined);
      await this.host.saveProject(this.pageForSave(scene), undefined);
      await this.host.saveExport(await scene.exportPage(format), format);
      if (keep) scene.select(scene.find(keep));
    } catch (error) {
      this.host.reportSaveFailure(error);
    } finally {
      this.store.update({ isSaving: false });
    }
  }

  // Window key handling; answers whether the key was the editor's.
  handleKey(event: KeyboardEvent): boolean {
    const scene = this.ready;
    if (!scene || scene.isEditingText() || isTypingTarget(event.target) || dialogOpen(document)) return false;
    const shortcut = shortcutFor(event);
    if (!shortcut) return false;
    const selected = this.store.get().selectedLayerId;
    switch (shortcut) {
      case 'remove':
        if (selected) void this.dispatch('removeLayer', selected);
        break;
      case 'undo':
        this.undo();
        break;
      case 'redo':
        this.redo();
        break;
      case 'copy':
        this.copySelection();
        break;
      case 'paste':
        this.paste();
        break;
      case 'save':
        void this.saveProject();
        break;
    }
    return true;
  }

  private copySelection(): void {
    const node = this.ready?.selected();
    if (node) this.clipboard = structuredClone(node.toJSON() as NodeJson);
  }

  private paste(): void {
    if (!this.clipboard) return;
    const { copy, clipboard } = pasteFrom(this.clipboard);
    this.clipboard = clipboard;
    void this.dispatch('pasteCopy', copy);
  }

  private context(scene: PageScene): ActionContext {
    return {
      scene,
      fonts: this.host.fonts,
      assetBase: this.host.assetBase,
      settings: () => this.host.settings(),
      patchSettings: (patch) => this.patchSettings(patch),
      confirmDeleteBaseImage: () => this.host.confirmDeleteBaseImage(),
      applyZoom: (mode) => this.applyZoom(mode),
      afterNodeChange: () => {
        this.applyTextDefaults();
        scene.rearmHitTesting();
        this.refreshLayers();
      },
      select: (node) => scene.select(node),
      selectedId: () => this.store.get().selectedLayerId,
    };
  }

  private patchSettings(patch: PageSettings): void {
    this.host.replaceSettings({ ...this.host.settings(), ...patch });
  }

  // A zoom step changes the scale and keeps the mode shown; a mode is remembered.
  private applyZoom(mode: ZoomMode | 'in' | 'out' = this.store.get().zoomMode): void {
    const scene = this.scene;
    if (!scene) return;
    scene.zoom(mode);
    const zoomScale = scene.scale();
    this.store.update(mode === 'in' || mode === 'out' ? { zoomScale } : { zoomMode: mode, zoomScale });
  }

  private fit(): void {
    this.scene?.resizeView();
    this.scene?.zoom('auto');
    if (this.scene) this.store.update({ zoomScale: this.scene.scale() });
  }

  private snapshot(force = Force.No, kind?: string): void {
    const scene = this.scene;
    if (!scene) return;
    this.applyTextDefaults();
    const { showRulers: _view, ...settings } = this.host.settings();
    const text = JSON.stringify({ page: scene.pageJson(), settings } satisfies Snapshot);
    const before = this.store.get().history;
    const gesture = this.gesture;
    const continues = gesture?.index !== undefined && gesture.index === before.index && kind !== undefined && gesture.kind === kind;
    const history = record(before, text, force, continues ? Entry.ReplaceCurrent : Entry.New);
    if (history !== before) {
      if (gesture) Object.assign(gesture, { index: history.index, kind });
      this.store.update({ history });
    }
    this.refreshLayers();
  }

  private restore(direction: 'undo' | 'redo'): void {
    const scene = this.ready;
    const moved = scene && step(this.store.get().history, direction);
    if (!scene || !moved) return;
    const snapshot = JSON.parse(moved.snapshot) as Snapshot;
    const { showRulers } = this.host.settings();
    const settings = showRulers === undefined ? snapshot.settings : { ...snapshot.settings, showRulers };
    scene.select(undefined);
    scene.restorePage(snapshot.page);
    this.host.replaceSettings(settings);
    this.normalizeFonts();
    this.applyTextDefaults();
    scene.applySettings(settings);
    scene.rearmHitTesting();
    this.store.update({ history: moved.history, selectedLayerId: null });
    this.refreshLayers();
    this.applyZoom();
  }

  private refreshLayers(): void {
    const children = this.scene?.children() ?? [];
    const layers = layerEntries(children.map((c) => ({ tag: String(c.tag), id: c.id, name: c.name, visible: c.visible !== false && c.visible !== 0, locked: c.locked === true })));
    this.store.update({ layers, layersVersion: this.store.get().layersVersion + 1 });
    this.refreshSelected();
  }

  private refreshSelected(): void {
    const node = this.scene?.selected();
    this.store.update({ selectedElement: node ? readElement(node.toJSON() as NodeJson, this.host.fonts) : null });
  }

  private selectionChanged(): void {
    const node = this.scene?.selected();
    this.store.update({ selectedLayerId: node?.id ?? null });
    this.refreshSelected();
    this.scene?.rearmHitTesting();
  }

  private applyTextDefaults(): void {
    if (this.scene) walkTexts(this.scene.page as unknown as IUI, (text) => text.set(TEXT_DEFAULTS as never));
  }

  // `load`: whether a font that a text moves to still has to be loaded.
  private normalizeFonts(load = true): void {
    const { fonts } = this.host;
    if (!this.scene) return;
    walkTexts(this.scene.page as unknown as IUI, (text) => {
      if (!text.fontFamily) return;
      const id = fonts.normalizedId(String(text.fontFamily), String(text.text ?? ''));
      const family = fonts.family(id);
      if (family !== text.fontFamily) {
        text.fontFamily = family;
        if (load) void fonts.ensureLoaded(id);
      }
    });
  }

  private cornerStarted(): void {
    const selected = this.scene?.selected();
    this.corner = undefined;
    if (!selected || selected.tag !== 'Text') return;
    const node = selected as IText;
    const box = node.boxBounds;
    const width = Number(node.width ?? box.width);
    const height = Number(node.height ?? box.height);
    if (!(width > 0 && height > 0)) return;
    this.corner = { node, start: { width, height, fontSize: Number(node.fontSize ?? 12), lineHeight: node.lineHeight, letterSpacing: node.letterSpacing } };
  }

  private cornerDragged(): void {
    const corner = this.corner;
    if (!corner) return;
    const box = corner.node.boxBounds;
    const factor = cornerFactor(corner.start, { width: Number(corner.node.width ?? box.width), height: Number(corner.node.height ?? box.height) });
    if (factor === undefined) return;
    corner.node.set(scaledType(corner.start, factor));
    this.scene?.editor.updateEditBox();
  }

  // A drag on the canvas or the inline text editor has changed the page; it is recorded as an action.
  private dragEnded(): void {
    if (!this.scene) return;
    this.cornerDragged();
    this.corner = undefined;
    void this.dispatch('finishCanvasEdit');
  }

  // Saved documents get their pictures and fonts from the page as it is now.
  private pageForSave(scene: PageScene): NodeJson {
    this.applyTextDefaults();
    return scene.pageJson();
  }

  private watchArea(container: HTMLElement, scene: PageScene): () => void {
    let last = `${container.clientWidth}x${container.clientHeight}`;
    let frame = 0;
    const tick = () => {
      const size = `${container.clientWidth}x${container.clientHeight}`;
      if (size !== last) {
        last = size;
        scene.resizeView();
        if (this.store.get().zoomMode === 'auto') this.fit();
      }
      frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }
}
