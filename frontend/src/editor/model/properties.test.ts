import { describe, expect, it } from 'vitest';
import { committedNumber } from '../properties/NumberField';
import { alignedPosition } from './canvasAlign';
import { readCorners, writeCorners } from './corners';
import { changeToNode, readElement } from './elementProperties';
import { formatColor, normalizeHex, paintCss, paintLabel, parseColor, readFill, toGradient, writePaint } from './paint';
import { readStrokes, writeStrokes } from './strokes';

const fonts = { normalizedId: (value: string | undefined) => value ?? 'alibaba-puhuiti', family: (id: string) => `"${id}"` };

describe('colour rules', () => {
  it.each([
    ['transparent', { r: 0, g: 0, b: 0, a: 0 }],
    [' RGB(255, 0, 0) ', { r: 255, g: 0, b: 0, a: 1 }],
    ['rgba(0,0,0,0.5)', { r: 0, g: 0, b: 0, a: 0.5 }],
    ['#ff000080', { r: 255, g: 0, b: 0, a: 128 / 255 }],
    ['#FFF', { r: 255, g: 255, b: 255, a: 1 }],
    ['00ff00', { r: 0, g: 255, b: 0, a: 1 }],
    ['hsl(1,2%,3%)', { r: 0, g: 0, b: 0, a: 1 }],
  ])('reads %s', (text, rgba) => expect(parseColor(text)).toEqual(rgba));

  it.each([
    [{ r: 1, g: 2, b: 3, a: 0 }, 'transparent'],
    [{ r: 300, g: -4, b: 15.6, a: 1 }, '#ff0010'],
    [{ r: 0, g: 0, b: 0, a: 0.5 }, '#00000080'],
  ])('writes %o as %s', (rgba, text) => expect(formatColor(rgba)).toBe(text));

  it.each([
    ['#ABC', '#aabbcc'],
    ['A1B2C3', '#a1b2c3'],
    ['#12345', undefined],
    ['abc', undefined],
  ])('normalises the hex entry %s', (text, hex) => expect(normalizeHex(text)).toBe(hex));
});

describe('paints', () => {
  it.each([
    ['TRANSPARENT', 'transparent'],
    [{ type: 'solid', color: '#123456' }, '#123456'],
    [{ type: 'linear', stops: ['#000000', '#111111', '#222222'] }, { type: 'linear', rotation: 0, stops: [{ offset: 0, color: '#000000' }, { offset: 0.5, color: '#111111' }, { offset: 1, color: '#222222' }] }],
    [{ type: 'linear', rotation: 45, stops: [{}] }, { type: 'linear', rotation: 45, stops: [{ offset: 0, color: '#000000' }] }],
    [{ type: 'linear', stops: [] }, '#000000'],
    [undefined, '#000000'],
  ])('reads the fill %o', (fill, paint) => expect(readFill(fill)).toEqual(paint));

  it.each([
    ['rgba(0, 0, 0, 0.5)', '#00000080'],
    ['#FFF', '#ffffff'],
    ['', ''],
    [{ type: 'linear', rotation: 90, stops: [{ offset: 0, color: '#ABC' }, { offset: 1, color: 'red' }] }, { type: 'linear', rotation: 90, stops: [{ offset: 0, color: '#aabbcc' }, { offset: 1, color: 'red' }] }],
  ] as const)('stores %o', (paint, stored) => expect(writePaint(paint as never)).toEqual(stored));

  it('switches a colour to the default gradient', () => {
    expect(toGradient('#3b82f6')).toEqual({ type: 'linear', rotation: 90, stops: [{ offset: 0, color: '#3b82f6' }, { offset: 1, color: '#8b5cf6' }] });
  });

  it.each([
    ['rgba(255, 0, 0, 0.5)', 'rgba(255, 0, 0, 0.5) · 50%'],
    ['#FF0000', '#ff0000'],
    ['transparent', 'transparent'],
    [{ type: 'linear', rotation: 0, stops: [{ offset: 0, color: '#000000' }, { offset: 1, color: '#ffffff' }] }, '#000000 → #ffffff'],
  ] as const)('labels %o', (paint, label) => expect(paintLabel(paint as never)).toBe(label));

  it('draws paints as CSS', () => {
    expect(paintCss('#00000080')).toBe('rgba(0, 0, 0, 0.5019607843137255)');
    expect(paintCss({ type: 'linear', rotation: 30, stops: [{ offset: 0, color: '#fff' }, { offset: 0.333, color: 'transparent' }] })).toBe(
      'linear-gradient(30deg, #ffffff 0%, transparent 33%)',
    );
  });
});

describe('strokes', () => {
  it.each([
    [undefined, 3, []],
    ['#ff0000', 0, []],
    ['#ff0000', 3, [{ id: 'stroke-0', color: '#ff0000', width: 3, visible: true }]],
    [
      ['#00ff00', { type: 'solid', color: '#0000ff', style: { strokeWidth: 5 } }, { type: 'solid', color: '#111111', visible: false, strokeWidth: 7 }, 42],
      2,
      [
        { id: 'stroke-0', color: '#00ff00', width: 2, visible: true },
        { id: 'stroke-1', color: '#0000ff', width: 5, visible: true },
        { id: 'stroke-2', color: '#111111', width: 7, visible: false },
        { id: 'stroke-3', color: '#000000', width: 0, visible: false },
      ],
    ],
  ])('reads %o with width %d', (stroke, width, entries) => expect(readStrokes(stroke, width)).toEqual(entries));

  it('writes only visible strokes wider than 0, with the largest width', () => {
    const gradient = { type: 'linear' as const, rotation: 10, stops: [{ offset: 0, color: 'rgba(0,0,0,0.5)' }] };
    expect(
      writeStrokes([
        { id: 'a', color: '#FFF', width: 2, visible: true },
        { id: 'b', color: gradient, width: 6, visible: true },
        { id: 'c', color: '#000', width: 9, visible: false },
        { id: 'd', color: '#000', width: 0, visible: true },
      ]),
    ).toEqual({
      stroke: [
        { type: 'solid', color: '#ffffff', style: { strokeWidth: 2 } },
        { type: 'linear', rotation: 10, stops: [{ offset: 0, color: '#00000080' }], style: { strokeWidth: 6 } },
      ],
      strokeWidth: 6,
    });
    expect(writeStrokes([{ id: 'c', color: '#000', width: 9, visible: false }])).toEqual({ stroke: undefined, strokeWidth: 0 });
  });
});

describe('corners and alignment', () => {
  it.each([
    [undefined, false, 0],
    [undefined, true, [0, 0, 0, 0]],
    [[8, 8, 8, 8], false, 8],
    [[8, 8, 8, 8], true, [8, 8, 8, 8]],
    [[4, 0, 4, 0], false, [4, 0, 4, 0]],
  ] as const)('reads %o (image %s)', (value, image, read) => expect(readCorners(value, image)).toEqual(read));

  it.each([
    [[4, 4, 4, 4], 4],
    [[4, 0, 4, 0], [4, 0, 4, 0]],
    [[-2, -1, -3, -4], 0],
    [[-1, 2, 2, 2], [0, 2, 2, 2]],
  ] as const)('stores %o as %o', (value, stored) => expect(writeCorners([...value] as never)).toEqual(stored));

  it.each([
    ['left', { x: 0 }],
    ['center-h', { x: 490 }],
    ['right', { x: 980 }],
    ['top', { y: 0 }],
    ['center-v', { y: 935 }],
    ['bottom', { y: 1870 }],
  ] as const)('aligns a 100 × 50 element %s on 1080 × 1920', (align, at) => {
    expect(alignedPosition(align, { width: 100, height: 50 }, { width: 1080, height: 1920 })).toEqual(at);
  });
});

describe('element record', () => {
  it('reads a text node', () => {
    const props = readElement({ tag: 'Text', id: 't1', text: 'Hi', fontWeight: '700', scaleX: -1, opacity: 0.255, rotation: 12.6, x: 1.005, fontSize: 30, textAlign: 'justify' }, fonts);
    expect(props).toMatchObject({ kind: 'text', name: 't1', fontWeight: 'bold', flipX: true, flipY: false, opacity: 26, rotation: 13, textAlign: 'left', lineHeight: 30, textWrap: 'normal', letterSpacing: 0 });
    expect(readElement({ tag: 'Text', id: 'sticker-1', text: '🙂' }, fonts)).toMatchObject({ kind: 'sticker', lineHeight: 24 });
    expect(readElement({ tag: 'Rect', id: 'r', cornerRadius: [8, 8, 8, 8] }, fonts)).toMatchObject({ kind: 'shape', shapeType: 'rect', cornerRadius: 8 });
    expect(readElement({ tag: 'Path', id: 'p' }, fonts).kind).toBe('shape');
  });

  it('writes a change', () => {
    const node = { tag: 'Rect', id: 'r', scaleX: -2, scaleY: 3 };
    expect(changeToNode({ flipY: true }, node, fonts)).toEqual({ scaleX: -2, scaleY: -3 });
    expect(changeToNode({ flipX: false }, node, fonts)).toEqual({ scaleX: 2, scaleY: 3 });
    expect(changeToNode({ opacity: 0, cornerRadius: [4, 0, 4, 0], fill: 'rgba(0,0,0,0)' }, node, fonts)).toEqual({ opacity: 0, cornerRadius: [4, 0, 4, 0], fill: 'transparent' });
    expect(changeToNode({ strokes: [] }, node, fonts)).toEqual({ stroke: undefined, strokeWidth: 0 });
    expect(changeToNode({ fontFamily: 'inter', imageUrl: 'data:x' }, node, fonts)).toEqual({ fontFamily: '"inter"', url: 'data:x' });
  });
});

describe('number fields', () => {
  it.each([
    ['12.5', 10, { min: 1 }, 12.5],
    ['0', 10, { min: 1 }, 1],
    ['', 10, { min: 1 }, undefined],
    ['abc', 10, {}, undefined],
    ['10', 10, {}, undefined],
    ['300.7', 1080, { integer: true }, 300],
    ['-5', 1080, { integer: true }, undefined],
    ['150', 0, { min: 0, max: 100 }, 100],
  ] as const)('commits %s over %d with %o as %s', (text, current, bounds, next) => expect(committedNumber(text, current, bounds)).toBe(next));
});
