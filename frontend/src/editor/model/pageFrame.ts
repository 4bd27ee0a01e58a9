import type { NodeJson } from './elements';

// The page a project opens with: its stored page at its stored size (the picture's size where none is
// stored), or a new page holding only the locked picture.
export function openingPage(stored: NodeJson | null | undefined, picture: { url: string; name: string }, width: number, height: number): NodeJson {
  if (stored) {
    return { tag: 'Frame', width: Number(stored.width) || width, height: Number(stored.height) || height, editable: false, hitChildren: true, children: (stored.children as NodeJson[]) ?? [] };
  }
  return {
    tag: 'Frame', width, height, editable: true, hitChildren: true,
    children: [{ tag: 'Image', id: 'editor-image', name: picture.name, url: picture.url, x: 0, y: 0, width, height, editable: false, draggable: false, hittable: true, locked: true }],
  };
}
