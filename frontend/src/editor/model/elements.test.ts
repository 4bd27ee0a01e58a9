import { describe, expect, it } from 'vitest';
import { imageElement, pasteFrom, placementSize, shapeElement, stickerElement, textElement } from './elements';

const PAGE = { width: 1080, height: 1920 };

describe('new elements', () => {
  it.each([
    ['a large picture is scaled down and centred', { width: 4000, height: 3000 }, { width: 864, height: 648, x: 108, y: 636 }],
    ['a small picture keeps its size', { width: 200, height: 100 }, { width: 200, height: 100, x: 440, y: 910 }],
    ['an unreadable size takes the fallback', undefined, { width: 320, height: 240, x: 380, y: 840 }],
  ])('%s', (_, natural, box) => {
    expect(imageElement('u', 'n', natural, PAGE, 'image-1')).toMatchObject({ tag: 'Image', ...box, editable: true, draggable: true, hittable: true });
  });

  it('caps pictures at 960 pixels on wide pages', () => {
    expect(imageElement('u', 'n', { width: 3000, height: 1500 }, { width: 3000, height: 2000 }, 'i')).toMatchObject({ width: 960, height: 480 });
  });

  it.each([
    ['rect', 'Rect', 216, 151.2, {}],
    ['ellipse', 'Ellipse', 216, 172.8, {}],
    ['star', 'Star', 216, 216, { corners: 5, innerRadius: 0.4 }],
    ['triangle', 'Polygon', 216, 216, { sides: 3 }],
  ] as const)('a %s shape', (type, tag, width, height, extra) => {
    const node = shapeElement(type, '#3b82f6', undefined, PAGE, 'shape-1');
    expect(node).toMatchObject({ tag, name: type, x: 432, y: 852, width, ...extra });
    expect(node.height).toBeCloseTo(height);
  });

  it('places texts and stickers', () => {
    expect(textElement('Hi', { fontSize: 28, fill: '#111827' }, 'Inter', PAGE, 'text-1')).toMatchObject({
      x: 108, y: 192, lineHeight: 28, letterSpacing: 0, textWrap: 'normal', name: 'Text', resizeFontSize: false, editConfig: { lockRatio: 'corner' },
    });
    expect(stickerElement('⭐', undefined, PAGE, 'sticker-1')).toMatchObject({ x: 504, y: 924, fontSize: 72, editInner: '', name: 'Sticker' });
    expect(placementSize({})).toEqual(PAGE);
  });
});

describe('paste', () => {
  it('lays copies 12, 24 and 36 pixels away with new ids, keeping the lock', () => {
    let clipboard = { tag: 'Rect', id: 'shape-a', x: 100, y: 50, locked: true, editable: false };
    const copies = [];
    for (let i = 0; i < 3; i++) {
      const pasted = pasteFrom(clipboard);
      copies.push(pasted.copy);
      clipboard = pasted.clipboard as typeof clipboard;
    }
    expect(copies.map((c) => [c.x, c.y])).toEqual([[112, 62], [124, 74], [136, 86]]);
    expect(new Set(copies.map((c) => c.id)).size).toBe(3);
    expect(copies.every((c) => String(c.id).startsWith('shape-') && c.locked === true && c.editable === true)).toBe(true);
  });

  it.each([
    ['Text', 'text-'],
    ['Image', 'image-'],
    ['Polygon', 'shape-'],
    ['Group', 'element-'],
  ])('a %s copy gets a %s id', (tag, prefix) => {
    expect(String(pasteFrom({ tag, id: 'sticker-x' }).copy.id).startsWith(prefix)).toBe(true);
  });

  it('never shares nested values with the clipboard', () => {
    const clipboard = { tag: 'Text', editConfig: { lockRatio: 'corner' } };
    const { copy } = pasteFrom(clipboard);
    (copy.editConfig as { lockRatio: string }).lockRatio = 'x';
    expect(clipboard.editConfig.lockRatio).toBe('corner');
  });
});
