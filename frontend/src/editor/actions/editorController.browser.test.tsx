import { userEvent } from '@vitest/browser/context';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { editorFixture, pictureUrl, type EditorFixture } from '../../testing/editorFixture';
import { changeDensity, clearDensity, spyQueries } from '../../testing/screenDensity';
import type { IText } from '../canvas/leaferModules';

// The first picture's size stays unknown until the test lets it through, so a build can be overtaken.
const sizes = vi.hoisted(() => ({ held: [] as ((size: { width: number; height: number }) => void)[], hold: false }));
vi.mock('../canvas/naturalSize', async (original) => {
  const real = await original<typeof import('../canvas/naturalSize')>();
  return {
    naturalSize: (url: string) => (sizes.hold ? new Promise((resolve) => sizes.held.push(resolve)) : real.naturalSize(url)),
  };
});

let editor: EditorFixture;
afterEach(() => {
  editor?.remove();
  sizes.hold = false;
  sizes.held = [];
});

async function opened(): Promise<EditorFixture> {
  editor = editorFixture();
  await editor.open();
  return editor;
}

async function addShape(): Promise<string> {
  await editor.controller.dispatch('addShape', 'rect', '#3b82f6', 'box');
  const id = editor.controller.store.get().layers[0].id;
  await editor.controller.dispatch('selectLayer', id);
  return id;
}

const press = (key: string, init: KeyboardEventInit = {}, target: EventTarget = document.body) => {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(event);
  return editor.controller.handleKey(event);
};

describe('editor history', () => {
  it.each([
    ['a page resize', () => editor.controller.dispatch('resizePage', 800, 600), { width: 1080, height: 1920 }],
    ['a background colour', () => editor.controller.dispatch('setBackgroundColor', '#ff0000'), { backgroundColor: 'transparent' }],
    ['clipping', () => editor.controller.dispatch('setClipContent', false), { clipContent: true }],
  ])('undo after %s restores the page and its settings, and redo brings both back', async (_name, change, before) => {
    await opened();
    const start = editor.settings();
    const startPage = editor.scene().pageJson();
    await change();
    const changed = editor.settings();
    editor.controller.undo();
    expect(editor.settings()).toEqual(start);
    expect(editor.settings()).toMatchObject(before);
    expect(editor.scene().pageJson()).toMatchObject({ width: startPage.width, height: startPage.height, fill: startPage.fill });
    editor.controller.redo();
    expect(editor.settings()).toEqual(changed);
  });

  it('keeps the rulers as they are on undo', async () => {
    await opened();
    await editor.controller.dispatch('resizePage', 800, 600);
    await editor.controller.dispatch('setShowRulers', true);
    editor.controller.undo();
    expect(editor.settings()).toMatchObject({ width: 1080, showRulers: true });
  });

  it('records a gesture of a hundred changes as one step', async () => {
    await opened();
    const id = await addShape();
    const entries = editor.controller.store.get().history.index;
    editor.controller.beginGesture();
    for (let opacity = 99; opacity >= 0; opacity -= 1) await editor.controller.dispatch('updateSelectedElement', { opacity }, id);
    editor.controller.endGesture();
    expect(editor.controller.store.get().history.index).toBe(entries + 1);
    editor.controller.undo();
    expect(editor.scene().find(id)?.opacity ?? 1).toBe(1);
  });

  it('applies a paste through dispatch, as one undo step', async () => {
    await opened();
    await addShape();
    const dispatch = vi.spyOn(editor.controller, 'dispatch');
    press('c', { ctrlKey: true });
    press('v', { ctrlKey: true });
    await vi.waitFor(() => expect(editor.controller.store.get().layers).toHaveLength(3));
    expect(dispatch).toHaveBeenCalledWith('pasteCopy', expect.objectContaining({ tag: 'Rect' }));
    editor.controller.undo();
    expect(editor.controller.store.get().layers).toHaveLength(2);
  });
});

describe('editor build', () => {
  it('a build overtaken while it waits for the picture size leaves the next project alone', async () => {
    editor = editorFixture();
    sizes.hold = true;
    const first = editor.open({ imageUrl: pictureUrl(400, 300) }, { ...editor.settings(), width: 0, height: 0 });
    await vi.waitFor(() => expect(sizes.held).toHaveLength(1));
    sizes.hold = false;
    await editor.open({ imageUrl: pictureUrl(500, 500) }, { ...editor.settings(), width: 0, height: 0 });
    sizes.held[0]({ width: 400, height: 300 });
    await first;
    expect(editor.settings()).toMatchObject({ width: 500, height: 500 });
    expect(editor.scene().pageSize()).toEqual({ width: 500, height: 500 });
    expect(editor.controller.store.get().ready).toBe(true);
  });

  it('a build still waiting when the editor closes leaves no scene and no watcher behind', async () => {
    editor = editorFixture();
    sizes.hold = true;
    const build = editor.open({ imageUrl: pictureUrl(400, 300) }, { ...editor.settings(), width: 0, height: 0 });
    await vi.waitFor(() => expect(sizes.held).toHaveLength(1));
    editor.controller.close();
    sizes.held[0]({ width: 400, height: 300 });
    await build;
    expect(editor.scene()).toBeUndefined();
    expect((editor.controller as unknown as { stopWatching?: unknown }).stopWatching).toBeUndefined();
    expect(editor.controller.store.get().ready).toBe(false);
  });
});

describe('editor keys and view', () => {
  it('draws the canvas at the screen\'s new pixel density', async () => {
    const queries = spyQueries();
    await opened();
    const canvas = () => (editor.scene().app as unknown as { canvas: { pixelRatio: number } }).canvas;
    try {
      await changeDensity(2, queries);
      await vi.waitFor(() => expect(canvas().pixelRatio).toBe(2));
    } finally {
      vi.restoreAllMocks();
      await clearDensity();
    }
  });

  it('keeps the stored zoom scale in step with the zoom buttons', async () => {
    await opened();
    const before = editor.controller.store.get().zoomScale;
    await editor.controller.dispatch('zoomIn');
    const after = editor.controller.store.get().zoomScale;
    expect(after).not.toBe(before);
    expect(after).toBe(editor.scene().scale());
    expect(editor.controller.store.get().zoomMode).toBe('auto');
  });

  it.each([
    ['checkbox', 'checkbox', true],
    ['range', 'range', true],
    ['text field', 'text', false],
    ['number field', 'number', false],
  ])('a Delete while a %s has focus is the editor’s: %s', async (_name, type, removed) => {
    await opened();
    const id = await addShape();
    const input = document.createElement('input');
    input.type = type;
    document.body.append(input);
    input.focus();
    press('Delete', {}, input);
    input.remove();
    await vi.waitFor(() => expect(editor.scene().find(id) === undefined).toBe(removed));
  });

  it.each([
    ['moves the selection', false, 1],
    ['leaves the page alone while a dialog covers it', true, 0],
  ])('an arrow key %s', async (_name, covered, moved) => {
    await opened();
    const id = await addShape();
    const dialog = Object.assign(document.createElement('div'), { role: 'dialog' });
    if (covered) document.body.append(dialog);
    (document.activeElement as HTMLElement | null)?.blur();
    const x = editor.scene().find(id)!.x!;
    await userEvent.keyboard('{ArrowRight}');
    dialog.remove();
    expect(editor.scene().find(id)!.x! - x).toBe(moved);
  });

  it('re-arming hit testing closes an open inline text editor', async () => {
    await opened();
    await editor.controller.dispatch('addText', 'hello', { fontSize: 28, fill: '#111827' });
    const id = editor.controller.store.get().layers[0].id;
    await editor.controller.dispatch('selectLayer', id);
    editor.scene().editor.openInnerEditor(editor.scene().find(id) as IText);
    expect(editor.scene().isEditingText()).toBe(true);
    await editor.controller.dispatch('setLayerVisible', editor.controller.store.get().layers[1].id, false);
    expect(editor.scene().isEditingText()).toBe(false);
  });

  it('stores a cleared outline without a stroke key', async () => {
    await opened();
    const id = await addShape();
    await editor.controller.dispatch('updateSelectedElement', { strokes: [{ id: 's', color: '#000000', width: 3, visible: true }] }, id);
    expect(editor.scene().find(id)?.toJSON()).toMatchObject({ strokeWidth: 3 });
    await editor.controller.dispatch('updateSelectedElement', { strokes: [] }, id);
    const saved = JSON.parse(JSON.stringify(editor.scene().find(id)?.toJSON()));
    expect('stroke' in saved).toBe(false);
    expect(saved.strokeWidth ?? 0).toBe(0);
  });
});
