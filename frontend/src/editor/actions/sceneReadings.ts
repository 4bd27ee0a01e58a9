import type { PageScene } from '../canvas/pageScene';
import type { ZoomMode } from '../canvas/zoomFit';
import { readElement, type FontNaming } from '../model/elementProperties';
import type { NodeJson } from '../model/elements';
import { layerEntries } from '../model/layers';
import type { EditorStore } from './editorState';

// What the panels and the toolbar show of the scene, written into the editor's store.

export function readSelected(store: EditorStore, scene: PageScene | undefined, fonts: Pick<FontNaming, 'normalizedId'>): void {
  const node = scene?.selected();
  store.update({ selectedElement: node ? readElement(node.toJSON() as NodeJson, fonts) : null });
}

export function readLayers(store: EditorStore, scene: PageScene | undefined, fonts: Pick<FontNaming, 'normalizedId'>): void {
  const children = scene?.children() ?? [];
  const layers = layerEntries(children.map((c) => ({ tag: String(c.tag), id: c.id, name: c.name, visible: c.visible !== false && c.visible !== 0, locked: c.locked === true })));
  store.update({ layers, layersVersion: store.get().layersVersion + 1 });
  readSelected(store, scene, fonts);
}

// A zoom step changes the scale and keeps the mode shown; a mode is remembered.
export function applyZoom(store: EditorStore, scene: PageScene, mode: ZoomMode | 'in' | 'out'): void {
  scene.zoom(mode);
  const zoomScale = scene.scale();
  store.update(mode === 'in' || mode === 'out' ? { zoomScale } : { zoomMode: mode, zoomScale });
}

export function fitPage(store: EditorStore, scene: PageScene): void {
  scene.resizeView();
  scene.zoom('auto');
  store.update({ zoomScale: scene.scale() });
}
