import { expect, it } from 'vitest';
import { layerEntries } from './layers';

it('lists the page children topmost first with their names and types', () => {
  const entries = layerEntries([
    { tag: 'Image', id: 'editor-image', name: 'page.png', locked: true },
    { tag: 'Text', id: ' text-1 ', visible: false },
    { tag: 'Text', id: 'sticker-1', name: '' },
    { tag: 'Star', id: '' },
    { tag: 'Path', id: 'p' },
  ]);
  expect(entries).toEqual([
    { id: 'p', name: 'Path', type: 'other', visible: true, locked: false },
    { id: 'layer-1', name: 'Star', type: 'star', visible: true, locked: false },
    { id: 'sticker-1', name: 'Sticker', type: 'sticker', visible: true, locked: false },
    { id: 'text-1', name: 'Text', type: 'text', visible: false, locked: false },
    { id: 'editor-image', name: 'page.png', type: 'image', visible: true, locked: true },
  ]);
});
