import type { NodeJson } from './elements';

export type LayerType = 'image' | 'text' | 'sticker' | 'rect' | 'ellipse' | 'star' | 'polygon' | 'group' | 'frame' | 'other';

export interface LayerEntry {
  id: string;
  name: string;
  type: LayerType;
  visible: boolean;
  locked: boolean;
}

const TYPE_BY_TAG: Record<string, LayerType> = {
  Image: 'image',
  Text: 'text',
  Rect: 'rect',
  Ellipse: 'ellipse',
  Star: 'star',
  Polygon: 'polygon',
  Group: 'group',
  Frame: 'frame',
};

const NAME_BY_TYPE: Partial<Record<LayerType, string>> = { image: 'Image', text: 'Text', sticker: 'Sticker' };

// The page's children as the layer list shows them: topmost first.
export function layerEntries(children: readonly NodeJson[]): LayerEntry[] {
  return [...children].reverse().map((node, position) => {
    const id = String(node.id ?? '').trim() || `layer-${position}`;
    const type: LayerType = id.startsWith('sticker-') ? 'sticker' : (TYPE_BY_TAG[node.tag] ?? 'other');
    const name = String(node.name ?? '') || NAME_BY_TYPE[type] || node.tag || 'Element';
    return { id, name, type, visible: node.visible !== false, locked: node.locked === true };
  });
}
