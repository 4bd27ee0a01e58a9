import { naturalSize } from '../canvas/naturalSize';
import { pageImageSettled } from '../canvas/warmup';
import { PageScene, type ExportFormat } from '../canvas/pageScene';
import type { Theme } from '../canvas/pageStyle';
import type { ZoomMode } from '../canvas/zoomFit';
import type { PageSettings } from '../document';
import type { NodeJson } from '../model/elements';
import { openingPage } from '../model/pageFrame';
import { Clipboard } from './clipboard';
import { CornerScaling } from './cornerScaling';
import { ACTIONS, changeKind, Undo, type ActionArgs, type ActionContext, type ActionName } from './editorActions';
import type { EditorHost } from './editorHost';
import type { EditorInput } from './editorInput';
import { EditorStore } from './editorState';
import { EMPTY_HISTORY, Force } from './history';
import { PageHistory } from './pageHistory';
import { applyZoom, fitPage, readLayers, readSelected } from './sceneReadings';
import { pageFontUses } from './pageFonts';
import { applyTextDefaults, loadCatalogueLater, normalizeFonts } from './pageTexts';
import { dialogOpen, isTypingTarget, shortcutFor } from './shortcuts';
import { waitForArea } from './waitForArea';
import { watchArea } from './watchArea';
import { whenIdle } from '../../ui/whenIdle';

// One per editor view: owns the scene of the open project, its history and the clipboard, and applies
// every action in one place together with its undo policy.
export class EditorController {
  readonly store = new EditorStore();
  private scene?: PageScene;
  private generation = 0;
  private readonly clipboard = new Clipboard();
  private readonly corner = new CornerScaling();
  private readonly history = new PageHistory(this.store);
  private stopWatching?: () => void;

  constructor(readonly host: EditorHost) {}

  private get ready(): PageScene | undefined {
    return this.store.get().ready ? this.scene : undefined;
  }

  // Builds the scene of a project; a newer call supersedes one still building.
  // Every await is followed by a check that this build is still the current one: a superseded build
  // must not touch the next project's scene, settings or watchers, nor a closed editor.
  async open(container: HTMLElement, input: EditorInput, theme: Theme): Promise<void> {
    this.close();
    const generation = this.generation;
    const current = () => generation === this.generation;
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
    scene.loadPage(openingPage(input.initialCanvas, { url: input.imageUrl, name: input.fileName }, width, height));
    normalizeFonts(scene, fonts, false);
    applyTextDefaults(scene);
    scene.applySettings(settings);
    this.patchSettings(scene.pageSize());
    scene.resizeView();
    this.fit();
    scene.app.waitViewReady(() => current() && this.fit());
    this.store.update({ history: EMPTY_HISTORY, zoomMode: 'auto', selectedLayerId: null });
    this.snapshot();

    scene.listen({
      selectionChanged: () => this.selectionChanged(),
      cornerDragStarted: () => this.corner.start(this.scene),
      transformDragged: () => this.corner.drag(this.scene),
      transformDragEnded: () => this.dragEnded(),
      innerEditorClosed: () => this.dragEnded(),
    });
    scene.app.tree.on('zoom', () => this.store.update({ zoomScale: scene.scale() }));
    this.stopWatching = watchArea(container, () => {
      scene.resizeView();
      if (this.store.get().zoomMode === 'auto') this.fit();
    });
    scene.rearmHitTesting();
    this.store.update({ ready: true, zoomMode: 'auto', zoomScale: scene.scale() });

    // After the page's picture, as the open's own work is done.
    void pageImageSettled().then(() => whenIdle(() => current() && scene.warmSelection()));
    await loadCatalogueLater(scene, fonts, current);
  }

  // Also ends a build still under way.
  close(): void {
    this.generation += 1;
    this.stopWatching?.();
    this.stopWatching = undefined;
    this.scene?.destroy();
    this.scene = undefined;
    this.corner.end();
    this.history.endGesture();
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

  redo(): void {
    this.restore('redo');
  }

  beginGesture(): void {
    this.history.beginGesture();
  }

  endGesture(): void {
    this.history.endGesture();
  }

  setTheme(theme: Theme): void {
    this.scene?.setTheme(theme, this.host.settings().showRulers === true);
  }

  saveProject(): Promise<void> {
    return this.whileSaving(async (scene) => {
      const cover = await scene.exportPage('png');
      await this.host.saveProject(this.pageForSave(scene), cover);
    });
  }

  exportImage(format: ExportFormat): Promise<void> {
    return this.whileSaving(async (scene) => {
      await this.host.saveProject(this.pageForSave(scene), undefined);
      await this.host.saveExport(await scene.exportPage(format), format);
    });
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
      case 'copy': {
        const node = scene.selected();
        if (node) this.clipboard.copy(node.toJSON() as NodeJson);
        break;
      }
      case 'paste': {
        const copy = this.clipboard.next();
        if (copy) void this.dispatch('pasteCopy', copy);
        break;
      }
      case 'save':
        void this.saveProject();
        break;
    }
    return true;
  }

  // The selection is taken off for the saved picture and put back after.
  private async whileSaving(work: (scene: PageScene) => Promise<void>): Promise<void> {
    const scene = this.ready;
    if (!scene || this.store.get().isSaving) return;
    const keep = this.store.get().selectedLayerId;
    this.store.update({ isSaving: true });
    try {
      scene.select(undefined);
      await work(scene);
      if (keep) scene.select(scene.find(keep));
    } catch (error) {
      this.host.reportSaveFailure(error);
    } finally {
      this.store.update({ isSaving: false });
    }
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
        applyTextDefaults(scene);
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

  private applyZoom(mode: ZoomMode | 'in' | 'out' = this.store.get().zoomMode): void {
    if (this.scene) applyZoom(this.store, this.scene, mode);
  }

  private fit(): void {
    if (this.scene) fitPage(this.store, this.scene);
  }

  private snapshot(force = Force.No, kind?: string): void {
    const scene = this.scene;
    if (!scene) return;
    applyTextDefaults(scene);
    this.history.record(scene.pageJson(), this.host.settings(), force, kind);
    this.refreshLayers();
  }

  private restore(direction: 'undo' | 'redo'): void {
    const scene = this.ready;
    const moved = scene && this.history.step(direction, this.host.settings().showRulers);
    if (!scene || !moved) return;
    const { page, settings } = moved.snapshot;
    scene.select(undefined);
    scene.restorePage(page);
    this.host.replaceSettings(settings);
    normalizeFonts(scene, this.host.fonts);
    applyTextDefaults(scene);
    scene.applySettings(settings);
    scene.rearmHitTesting();
    this.store.update({ history: moved.history, selectedLayerId: null });
    this.refreshLayers();
    this.applyZoom();
  }

  private refreshLayers(): void {
    readLayers(this.store, this.scene, this.host.fonts);
  }

  private selectionChanged(): void {
    void this.store.whileOnCanvas(() => {
      const node = this.scene?.selected();
      this.store.update({ selectedLayerId: node?.id ?? null });
      readSelected(this.store, this.scene, this.host.fonts);
    });
    this.scene?.rearmHitTesting();
  }

  // A drag on the canvas or the inline text editor has changed the page; it is recorded as an action.
  private dragEnded(): void {
    if (!this.scene) return;
    this.corner.drag(this.scene);
    this.corner.end();
    void this.store.whileOnCanvas(() => this.dispatch('finishCanvasEdit'));
  }

  // Saved documents get their pictures and fonts from the page as it is now.
  private pageForSave(scene: PageScene): NodeJson {
    applyTextDefaults(scene);
    return scene.pageJson();
  }
}
