import type { IText } from '../canvas/leaferModules';
import type { PageScene } from '../canvas/pageScene';
import { cornerFactor, scaledType, type TextMetrics } from '../model/cornerResize';

// A corner drag on a Text box scales its type from the metrics it had when the drag started.
export class CornerScaling {
  private corner?: { node: IText; start: TextMetrics };

  start(scene: PageScene | undefined): void {
    const selected = scene?.selected();
    this.corner = undefined;
    if (!selected || selected.tag !== 'Text') return;
    const node = selected as IText;
    const box = node.boxBounds;
    const width = Number(node.width ?? box.width);
    const height = Number(node.height ?? box.height);
    if (!(width > 0 && height > 0)) return;
    this.corner = { node, start: { width, height, fontSize: Number(node.fontSize ?? 12), lineHeight: node.lineHeight, letterSpacing: node.letterSpacing } };
  }

  drag(scene: PageScene | undefined): void {
    const corner = this.corner;
    if (!corner) return;
    const box = corner.node.boxBounds;
    const factor = cornerFactor(corner.start, { width: Number(corner.node.width ?? box.width), height: Number(corner.node.height ?? box.height) });
    if (factor === undefined) return;
    corner.node.set(scaledType(corner.start, factor));
    scene?.editor.updateEditBox();
  }

  end(): void {
    this.corner = undefined;
  }
}
