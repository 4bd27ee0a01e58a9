import { afterNextPaint } from '../../ui/afterNextPaint';
import type { ZoomMode } from '../canvas/zoomFit';
import { canRedo, canUndo, EMPTY_HISTORY, type History } from './history';
import type { LayerEntry } from '../model/layers';
import type { ElementProperties } from '../model/elementProperties';

// What the panels and the toolbar read from the editor. Replaced whole on every change.
export interface EditorState {
  ready: boolean;
  zoomScale: number;
  zoomMode: ZoomMode;
  history: History;
  canUndo: boolean;
  canRedo: boolean;
  layers: LayerEntry[];
  layersVersion: number;
  selectedLayerId: string | null;
  // The selected element as the properties panel shows it, read again after every change.
  selectedElement: ElementProperties | null;
  isSaving: boolean;
  // Whether the last change came from the canvas (a selection, a drag's end) rather than a panel.
  changedOnCanvas: boolean;
}

export const INITIAL_EDITOR_STATE: EditorState = {
  ready: false,
  zoomScale: 1,
  zoomMode: 'auto',
  history: EMPTY_HISTORY,
  canUndo: false,
  canRedo: false,
  layers: [],
  layersVersion: 0,
  selectedLayerId: null,
  selectedElement: null,
  isSaving: false,
  changedOnCanvas: false,
};

export class EditorStore {
  private state = INITIAL_EDITOR_STATE;
  private readonly listeners = new Set<() => void>();
  private onCanvas = 0;
  private heardAfterPaint = false;

  get = (): EditorState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  // The state changes at once. A change from the canvas is heard after the canvas's coming paint,
  // once for all made before it: rendered in the press's or the release's task, the panels held the
  // frame that shows the selection or the drop. Any other change is heard at once, with all before it.
  update(patch: Partial<EditorState>): void {
    const next = { ...this.state, ...patch, changedOnCanvas: this.onCanvas > 0 };
    if (patch.history) Object.assign(next, { canUndo: canUndo(patch.history), canRedo: canRedo(patch.history) });
    this.state = next;
    if (!next.changedOnCanvas) this.notify();
    else if (!this.heardAfterPaint) {
      this.heardAfterPaint = true;
      afterNextPaint(() => {
        this.heardAfterPaint = false;
        this.notify();
      });
    }
  }

  private notify(): void {
    this.listeners.forEach((listener) => listener());
  }

  // The changes made while `work` runs (until its promise settles) come from the canvas.
  async whileOnCanvas(work: () => void | Promise<void>): Promise<void> {
    this.onCanvas += 1;
    try {
      await work();
    } finally {
      this.onCanvas -= 1;
    }
  }
}
