import { describe, expect, it } from 'vitest';
import { brushDiameter, displaySize, drawStrokes, hexOfPixel, keepsPoint, maskSize, pixelAt, screenPaint } from './brush';

describe('mask geometry', () => {
  it.each([
    ['lama', { width: 512, height: 512 }, 15.36],
    ['migan', { width: 1200, height: 800 }, 24],
    ['', { width: 1200, height: 800 }, 24],
  ])('model %s: mask %o, a 0.03 brush is %d px', (model, size, diameter) => {
    const mask = maskSize(model, { width: 1200, height: 800 });
    expect(mask).toEqual(size);
    expect(brushDiameter(0.03, mask)).toBeCloseTo(diameter, 6);
  });

  it('never draws thinner than 1 px', () => expect(brushDiameter(0.005, { width: 10, height: 0 })).toBe(1));

  it('draws one point as a disc and more points as one round path', () => {
    const calls: string[] = [];
    const ctx = new Proxy({} as Record<string, unknown>, {
      get: (target, key) => (key in target ? target[key as string] : (...args: number[]) => calls.push(`${String(key)}(${args.map((a) => +a.toFixed(2)).join(',')})`)),
      set: (target, key, value) => ((target[key as string] = value), calls.push(`${String(key)}=${value}`), true),
    });
    drawStrokes(ctx as never, [
      { points: [{ x: 0.5, y: 0.5 }], size: 0.1, color: '#ff0000', opacity: 0.5 },
      { points: [{ x: 0, y: 0 }, { x: 1, y: 1 }], size: 0.1, color: '#00ff00', opacity: 1 },
    ], { width: 200, height: 100 }, '#ffffff');
    expect(calls).toEqual([
      'beginPath()', 'fillStyle=#ffffff', 'arc(100,50,5,0,6.28)', 'fill()',
      'beginPath()', 'strokeStyle=#ffffff', 'lineWidth=10', 'lineCap=round', 'lineJoin=round', 'moveTo(0,0)', 'lineTo(200,100)', 'stroke()',
    ]);
  });

  it.each([
    ['#FF8000', 'rgba(255,128,0,0.4)'],
    ['ff8000', 'rgba(255,128,0,0.4)'],
    ['red', 'rgba(124,58,237,0.4)'],
  ])('paints %s on screen as %s', (color, css) => expect(screenPaint({ points: [], size: 0, color, opacity: 0.4 })).toBe(css));

  it('drops points closer than 0.004 to the previous one', () => {
    expect(keepsPoint(undefined, { x: 0, y: 0 })).toBe(true);
    expect(keepsPoint({ x: 0, y: 0 }, { x: 0.003, y: 0 })).toBe(false);
    expect(keepsPoint({ x: 0, y: 0 }, { x: 0.004, y: 0 })).toBe(true);
  });
});

describe('stage and pixels', () => {
  it.each([
    [{ width: 1200, height: 800 }, { width: 824, height: 624 }, { width: 800, height: 533 }],
    [{ width: 100, height: 50 }, { width: 824, height: 624 }, { width: 100, height: 50 }],
    [{ width: 2000, height: 2000 }, { width: 100, height: 100 }, { width: 360, height: 360 }],
  ])('fits %o into a stage of %o as %o', (natural, stage, shown) => expect(displaySize(natural, stage)).toEqual(shown));

  it.each([
    [0, 0, { column: 0, row: 0 }],
    [1, 1, { column: 99, row: 49 }],
    [0.505, 0.5, { column: 50, row: 25 }],
    [1.01, 0.5, undefined],
  ])('reads the pixel at %d, %d', (u, v, pixel) => expect(pixelAt(u, v, { width: 100, height: 50 })).toEqual(pixel));

  it('writes a pixel as hex', () => expect(hexOfPixel([255, 10, 0, 255])).toBe('#ff0a00'));
});
