import type { PageScene } from '../canvas/pageScene';
import type { PageSettings } from '../document';
import { naturalSize } from '../canvas/naturalSize';
import type { ZoomMode } from '../canvas/zoomFit';
import { toAssetUrl } from '../project/assetUrls';
import { isBaseImageId, newElementId } from '../document';
import {
  imageElement,
  placementSize,
  shapeElement,
  stickerElement,
  textElement,
  type NodeJson,
  type ShapeType,
  type TextPreset,
} from '../model/elements';
import { DEFAULT_TEXT_FONT_ID, type FontRules } from './fontRules';
import type { IUI } from '../canvas/leaferModules';
import { alignedPosition, type CanvasAlign } from '../model/canvasAlign';
import { changeToNode, type ElementChange } from '../model/elementProperties';

// What an action may touch. The controller provides it; actions never hold state of their own.
export interface ActionContext {
  scene: PageScene;
  fonts: FontRules;
  assetBase: string;
  settings(): PageSettings;
  patchSettings(patch: PageSettings): void;
  confirmDeleteBaseImage(): Promise<boolean>;
  applyZoom(mode?: ZoomMode | 'in' | 'out'): void;
  afterNodeChange(): void;
  select(node: IUI | undefined): void;
  selectedId(): string | null;
}

// Whether a finished action enters the history. An action that returns false changed nothing.
export enum Undo {
  Record,
  RecordForced,
  Skip,
}

export interface Action<Args extends unknown[]> {
  undo: Undo;
  perform(ctx: ActionContext, ...args: Args): Promise<boolean | void> | boolean | void;
}

const action = <Args extends unknown[]>(undo: Undo, perform: Action<Args>['perform']): Action<Args> => ({ undo, perform });

function applyBackground(ctx: ActionContext, patch: PageSettings): void {
  ctx.patchSettings(patch);
  ctx.scene.applySettings({ ...ctx.settings(), ...patch });
}

function pageSize(ctx: ActionContext) {
  return placementSize(ctx.scene.pageSize());
}

async function addNode(ctx: ActionContext, json: NodeJson): Promise<IUI> {
  const node = ctx.scene.add(json);
  ctx.afterNodeChange();
  return node;
}

export const ACTIONS = {
  zoomIn: action(Undo.Skip, (ctx) => ctx.applyZoom('in')),
  zoomOut: action(Undo.Skip, (ctx) => ctx.applyZoom('out')),
  setZoomMode: action(Undo.Skip, (ctx, mode: ZoomMode) => ctx.applyZoom(mode)),

  resizePage: action(Undo.Record, (ctx, width: number, height: number) => {
    ctx.scene.resizePage(width, height);
    applyBackground(ctx, { width, height });
    ctx.applyZoom();
  }),
  setClipContent: action(Undo.Record, (ctx, clipContent: boolean) => applyBackground(ctx, { clipContent })),
  setShowRulers: action(Undo.Skip, (ctx, showRulers: boolean) => {
    ctx.patchSettings({ showRulers });
    ctx.scene.setRulers(showRulers);
  }),
  setBackgroundType: action(Undo.Record, (ctx, backgroundType: 'color' | 'image') => applyBackground(ctx, { backgroundType })),
  setBackgroundColor: action(Undo.Record, (ctx, backgroundColor: PageSettings['backgroundColor']) => applyBackground(ctx, { backgroundColor })),
  setBackgroundImage: action(Undo.Record, (ctx, backgroundImageUrl: string) =>
    applyBackground(ctx, { backgroundImageUrl, backgroundType: 'image' }),
  ),

  selectLayer: action(Undo.Skip, (ctx, id: string) => ctx.select(ctx.scene.find(id))),
  clearSelection: action(Undo.Skip, (ctx) => ctx.select(undefined)),

  setLayerVisible: action(Undo.Record, (ctx, id: string, visible: boolean) => {
    const node = ctx.scene.find(id);
    if (!node) return false;
    node.visible = visible;
    ctx.afterNodeChange();
  }),
  setLayerLocked: action(Undo.Record, (ctx, id: string, locked: boolean) => {
    const node = ctx.scene.find(id);
    if (!node) return false;
    node.set({ locked, editable: true, draggable: !locked });
    if (ctx.selectedId() === id) ctx.scene.editor.update();
    ctx.afterNodeChange();
  }),
  removeLayer: action(Undo.Record, async (ctx, id: string) => {
    const node = ctx.scene.find(id);
    if (!node || node.locked) return false;
    if (isBaseImageId(node.id) && !(await ctx.confirmDeleteBaseImage())) return false;
    if (ctx.selectedId() === id) ctx.select(undefined);
    node.remove();
    ctx.afterNodeChange();
  }),
  moveLayer: action(Undo.RecordForced, (ctx, id: string, direction: 'up' | 'down') => {
    const node = ctx.scene.find(id);
    const siblings = ctx.scene.children();
    const index = node ? siblings.indexOf(node) : -1;
    const target = index + (direction === 'up' ? 1 : -1);
    if (!node || node.locked || index < 0 || target < 0 || target >= siblings.length) return false;
    ctx.scene.page.addAt(node, target);
    ctx.afterNodeChange();
  }),

  // A change of the element the properties panel shows, by its id: a field that commits while the
  // selection moves on still changes the element it was typed for. A node gone meanwhile is left alone.
  updateSelectedElement: action(Undo.Record, async (ctx, change: ElementChange, id: string) => {
    const node = ctx.scene.find(id);
    if (!node) return false;
    const json = node.toJSON() as NodeJson;
    const patch = changeToNode(change, json, ctx.fonts);
    if (change.fontFamily !== undefined) await ctx.fonts.ensureLoaded(ctx.fonts.normalizedId(change.fontFamily, String(change.text ?? json.text ?? '')));
    if (ctx.scene.find(id) !== node) return false;
    node.set(patch as never);
    ctx.scene.editor.update();
    ctx.afterNodeChange();
  }),
  alignSelectedElement: action(Undo.Record, (ctx, align: CanvasAlign) => {
    const node = ctx.scene.selected();
    if (!node) return false;
    const size = { width: Number(node.width ?? 0), height: Number(node.height ?? 0) };
    node.set(alignedPosition(align, size, ctx.scene.pageSize()));
    ctx.scene.editor.update();
    ctx.afterNodeChange();
  }),

  addImage: action(Undo.Record, async (ctx, url: string, name?: string) => {
    const size = await naturalSize(url);
    await addNode(ctx, imageElement(url, name || 'Image', size, pageSize(ctx), newElementId('image')));
  }),
  insertImageAboveSelected: action(Undo.Record, async (ctx, url: string, name?: string) => {
    const selected = ctx.scene.selected();
    if (!selected) return false;
    const siblings = ctx.scene.children();
    const index = siblings.indexOf(selected);
    const json: NodeJson = {
      tag: 'Image',
      id: newElementId('image'),
      name: name || String(selected.name ?? '') || 'Image',
      url: toAssetUrl(url, ctx.assetBase),
      x: selected.x,
      y: selected.y,
      width: selected.width,
      height: selected.height,
      editable: true,
      draggable: true,
      hittable: true,
    };
    const node = ctx.scene.add(json, index >= 0 ? index + 1 : undefined);
    ctx.select(node);
    ctx.afterNodeChange();
  }),
  addText: action(Undo.Record, async (ctx, text: string, preset: TextPreset) => {
    const chosen = preset.fontFamily || DEFAULT_TEXT_FONT_ID;
    await ctx.fonts.ensureLoaded(chosen);
    const id = ctx.fonts.normalizedId(chosen, text);
    await ctx.fonts.ensureLoaded(id);
    await addNode(ctx, textElement(text, preset, ctx.fonts.family(id), pageSize(ctx), newElementId('text')));
  }),
  // A copy from the clipboard, its font fitted to its text, added on top and selected.
  pasteCopy: action(Undo.Record, (ctx, copy: NodeJson) => {
    if (copy.tag === 'Text') copy.fontFamily = ctx.fonts.family(ctx.fonts.normalizedId(copy.fontFamily as string | undefined, String(copy.text ?? '')));
    const node = ctx.scene.add(copy);
    ctx.afterNodeChange();
    ctx.select(node);
  }),
  // The library has moved, resized or rotated nodes, or its inline editor has changed a text.
  finishCanvasEdit: action(Undo.Record, (ctx) => ctx.afterNodeChange()),

  addShape: action(Undo.Record, (ctx, type: ShapeType, fill: string, name?: string) =>
    addNode(ctx, shapeElement(type, fill, name, pageSize(ctx), newElementId('shape'))).then(() => undefined),
  ),
  addSticker: action(Undo.Record, (ctx, emoji: string, name?: string) =>
    addNode(ctx, stickerElement(emoji, name, pageSize(ctx), newElementId('sticker'))).then(() => undefined),
  ),
};

export type ActionName = keyof typeof ACTIONS;

// What a change touches: the action, and for an element change the element and its properties. Repeats
// of one kind within a gesture are one undo step.
export function changeKind(name: ActionName, args: readonly unknown[]): string {
  if (name !== 'updateSelectedElement') return name;
  const [change, id] = args as [ElementChange, string];
  return `${name}:${id}:${Object.keys(change).sort().join(',')}`;
}
export type ActionArgs<K extends ActionName> = (typeof ACTIONS)[K] extends Action<infer A> ? A : never;
