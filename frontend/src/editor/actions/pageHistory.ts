import type { PageSettings } from '../document';
import type { NodeJson } from '../model/elements';
import type { EditorStore } from './editorState';
import { Entry, Force, record, step, type History } from './history';

// What one history entry holds: the page and its settings. The rulers are a view choice, not an edit.
export interface Snapshot {
  page: NodeJson;
  settings: PageSettings;
}

// The editor's undo history in its store, with the open gesture that folds changes of one kind into
// one entry.
export class PageHistory {
  // An open gesture, with the history index and the kind of the change it recorded last.
  private gesture?: { index?: number; kind?: string };

  constructor(private readonly store: EditorStore) {}

  // Between these two calls a change of the same kind as the one before replaces its entry, so a
  // slider drag or a held spin button is one undo step, while a field committed by the same press
  // keeps a step of its own.
  beginGesture(): void {
    this.gesture ??= {};
  }

  endGesture(): void {
    this.gesture = undefined;
  }

  record(page: NodeJson, viewSettings: PageSettings, force = Force.No, kind?: string): void {
    const { showRulers: _view, ...settings } = viewSettings;
    const text = JSON.stringify({ page, settings } satisfies Snapshot);
    const before = this.store.get().history;
    const gesture = this.gesture;
    const continues = gesture?.index !== undefined && gesture.index === before.index && kind !== undefined && gesture.kind === kind;
    const history = record(before, text, force, continues ? Entry.ReplaceCurrent : Entry.New);
    if (history !== before) {
      if (gesture) Object.assign(gesture, { index: history.index, kind });
      this.store.update({ history });
    }
  }

  // The history one step on and the snapshot to show there, with the rulers kept as they are now.
  step(direction: 'undo' | 'redo', showRulers: boolean | undefined): { history: History; snapshot: Snapshot } | undefined {
    const moved = step(this.store.get().history, direction);
    if (!moved) return undefined;
    const snapshot = JSON.parse(moved.snapshot) as Snapshot;
    const settings = showRulers === undefined ? snapshot.settings : { ...snapshot.settings, showRulers };
    return { history: moved.history, snapshot: { page: snapshot.page, settings } };
  }
}
