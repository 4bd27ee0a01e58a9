import { page, userEvent } from '@vitest/browser/context';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render } from 'vitest-browser-react';
import { editorFixture, type EditorFixture } from '../../testing/editorFixture';
import { EditorPanels } from '../../testing/EditorPanels';

// A text box pressed and dragged on the canvas with the real pointer, the panels mounted beside it.
let editor: EditorFixture;
let textId: string;

beforeEach(async () => {
  await page.viewport(1280, 900);
  editor = editorFixture();
  await editor.open();
  await editor.controller.dispatch('addText', 'drag me', { fontSize: 120, fill: '#111827', name: 'dragged' });
  textId = editor.controller.store.get().layers[0].id;
  await editor.controller.dispatch('clearSelection');
});
afterEach(() => editor.remove());

const textNode = () => editor.scene().find(textId)!;
const xField = () => page.getByRole('spinbutton', { name: 'X' });

// A text's middle on the canvas, in the canvas's own CSS pixels.
function textMiddle(id = textId): { x: number; y: number } {
  const box = editor.scene().find(id)!.worldBoxBounds;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

async function dragText(by: { x: number; y: number }): Promise<void> {
  const from = textMiddle();
  await userEvent.dragAndDrop(editor.container, editor.container, { sourcePosition: from, targetPosition: { x: from.x + by.x, y: from.y + by.y } });
}

describe('a text box dragged on the canvas', () => {
  it('selects it on the press and the panel shows it where the drag left it', async () => {
    render(<EditorPanels editor={editor} />);
    await expect.element(page.getByRole('heading', { name: '页面设置' })).toBeInTheDocument();
    const before = Number(textNode().x);
    await dragText({ x: 60, y: 40 });
    await vi.waitFor(() => expect(editor.controller.store.get().selectedLayerId).toBe(textId));
    const after = Number(textNode().x);
    expect(after).toBeGreaterThan(before);
    await expect.element(page.getByRole('heading', { name: '元素' })).toBeInTheDocument();
    await expect.element(xField()).toHaveValue(Math.round(after * 10) / 10);
  });

  it('ends as one undo step, and undo brings the panel back to where it started', async () => {
    render(<EditorPanels editor={editor} />);
    const start = { x: Number(textNode().x), y: Number(textNode().y) };
    const index = editor.controller.store.get().history.index;
    await dragText({ x: 60, y: 40 });
    await vi.waitFor(() => expect(editor.controller.store.get().history.index).toBe(index + 1));
    expect(Number(textNode().x)).not.toBe(start.x);
    editor.controller.undo();
    expect({ x: Number(textNode().x), y: Number(textNode().y) }).toEqual(start);
    expect(editor.controller.store.get().history.index).toBe(index);
    await expect.element(page.getByRole('heading', { name: '页面设置' })).toBeInTheDocument();
  });

  it('pressed while another element is selected, the panel ends on the pressed one', async () => {
    await showAnotherText();
    const middle = textMiddle();
    await userEvent.click(editor.container, { position: middle });
    await vi.waitFor(() => expect(editor.controller.store.get().selectedLayerId).toBe(textId));
    await expect.element(page.getByRole('textbox', { name: '内容' })).toHaveValue('drag me');
    await expect.element(xField()).toHaveValue(Math.round(Number(textNode().x) * 10) / 10);
  });
});

// Another text, selected and shown in the panels, away from the one the tests press.
async function showAnotherText() {
  await editor.controller.dispatch('addText', 'other', { fontSize: 60, fill: '#111827', name: 'other' });
  const otherId = editor.controller.store.get().layers[0].id;
  await editor.controller.dispatch('updateSelectedElement', { x: 0, y: 0 }, otherId);
  await editor.controller.dispatch('selectLayer', otherId);
  render(<EditorPanels editor={editor} />);
  await expect.element(page.getByRole('textbox', { name: '内容' })).toHaveValue('other');
  return otherId;
}

describe('keys right after a press on the canvas', () => {
  it('delete removes the element just pressed, before the panels have shown it', async () => {
    const otherId = await showAnotherText();
    const { x, y } = textMiddle();
    const { left, top } = editor.container.getBoundingClientRect();
    const at = { clientX: left + x, clientY: top + y, bubbles: true, pointerId: 1, isPrimary: true, button: 0 };
    const canvas = editor.container.querySelector('canvas')!;
    // The press, its release and the key in one task: no paint between them.
    canvas.dispatchEvent(new PointerEvent('pointerdown', { ...at, buttons: 1 }));
    canvas.dispatchEvent(new PointerEvent('pointerup', at));
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Delete', bubbles: true }));
    await vi.waitFor(() => expect(editor.scene().find(textId)).toBeUndefined());
    expect(editor.scene().find(otherId)).toBeDefined();
  });
});

describe('the selection tools built while the page is idle', () => {
  // The page's idle callbacks are held and run when the test says.
  let idle: (() => void)[];
  beforeEach(async () => {
    idle = [];
    vi.stubGlobal('requestIdleCallback', (work: () => void) => idle.push(work));
    void editor.open();
    await vi.waitFor(() => expect(editor.controller.store.get().ready).toBe(true));
    await editor.controller.dispatch('addText', 'drag me', { fontSize: 120, fill: '#111827', name: 'dragged' });
    textId = editor.controller.store.get().layers[0].id;
    await editor.controller.dispatch('clearSelection');
  });
  afterEach(() => vi.unstubAllGlobals());
  const runIdle = () => idle.splice(0).forEach((work) => work());
  // Past the coming paint, when the canvas's changes before it have been heard.
  const afterPaint = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

  it('are built unseen: nothing is selected after, no change is heard and no step recorded', async () => {
    render(<EditorPanels editor={editor} />);
    await expect.element(page.getByRole('heading', { name: '页面设置' })).toBeInTheDocument();
    await afterPaint();
    let heard = 0;
    editor.controller.store.subscribe(() => (heard += 1));
    const index = editor.controller.store.get().history.index;
    const json = JSON.stringify(editor.scene().pageJson());
    expect(idle.length).toBeGreaterThan(0);
    runIdle();
    await afterPaint();
    expect(editor.scene().selected()).toBeUndefined();
    expect(JSON.stringify(editor.scene().pageJson())).toBe(json);
    expect(heard).toBe(0);
    expect(editor.controller.store.get().history.index).toBe(index);
    await dragText({ x: 60, y: 40 });
    await vi.waitFor(() => expect(editor.controller.store.get().history.index).toBe(index + 1));
    await expect.element(page.getByRole('heading', { name: '元素' })).toBeInTheDocument();
  });

  it('leave a text pressed before them selected, its drag one undo step', async () => {
    render(<EditorPanels editor={editor} />);
    const index = editor.controller.store.get().history.index;
    const before = Number(textNode().x);
    await dragText({ x: 60, y: 40 });
    runIdle();
    await vi.waitFor(() => expect(editor.controller.store.get().history.index).toBe(index + 1));
    expect(Number(textNode().x)).toBeGreaterThan(before);
    expect(editor.scene().selected()?.id).toBe(textId);
    expect(editor.controller.store.get().selectedLayerId).toBe(textId);
    await expect.element(xField()).toHaveValue(Math.round(Number(textNode().x) * 10) / 10);
  });
});
