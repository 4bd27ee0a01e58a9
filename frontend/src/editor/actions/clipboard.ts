import { pasteFrom, type NodeJson } from '../model/elements';

// The editor's own clipboard: a copy of one element, moved on by each paste so that repeated pastes
// step away from each other.
export class Clipboard {
  private held: NodeJson | null = null;

  copy(node: NodeJson): void {
    this.held = structuredClone(node);
  }

  // The element to paste, or undefined when nothing was copied.
  next(): NodeJson | undefined {
    if (!this.held) return undefined;
    const { copy, clipboard } = pasteFrom(this.held);
    this.held = clipboard;
    return copy;
  }
}
