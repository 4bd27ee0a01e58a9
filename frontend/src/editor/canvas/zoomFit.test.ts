import { describe, expect, it } from 'vitest';
import { cornerFactor, scaledType } from '../model/cornerResize';
import { fitTransform } from './zoomFit';

describe('zoom fits with 80 pixels of padding', () => {
  const view = { width: 1000, height: 800 };
  it.each([
    ['fit of a tall page uses the height', 'fit', { width: 1080, height: 1920 }, { scale: 640 / 1920, x: (1000 - 360) / 2, y: 80 }],
    ['fit of a wide page uses the width', 'auto', { width: 2000, height: 500 }, { scale: 840 / 2000, x: 80, y: (800 - 210) / 2 }],
    ['fit-width of a tall page starts at the top padding', 'fit-width', { width: 1080, height: 1920 }, { scale: 840 / 1080, x: 80, y: 80 }],
    ['fit-height of a wide page starts at the left padding', 'fit-height', { width: 4000, height: 1000 }, { scale: 640 / 1000, x: 80, y: 80 }],
  ] as const)('%s', (_, mode, page, expected) => {
    const t = fitTransform(mode, view, page)!;
    expect(t.scale).toBeCloseTo(expected.scale);
    expect(t.x).toBeCloseTo(expected.x);
    expect(t.y).toBeCloseTo(expected.y);
  });

  it('has nothing to fit without a size', () => {
    expect(fitTransform('fit', view, { width: 0, height: 10 })).toBeUndefined();
    expect(fitTransform('fit', { width: 0, height: 0 }, { width: 10, height: 10 })).toBeUndefined();
  });
});

describe('text corner resize', () => {
  it.each([
    ['twice the width', { width: 200, height: 50 }, 2],
    ['height farther from 1', { width: 110, height: 25 }, 0.5],
    ['a tie takes the width', { width: 150, height: 25 }, 1.5],
    ['a mirrored drag counts by size', { width: -200, height: 50 }, 2],
    ['unchanged', { width: 100, height: 50 }, undefined],
  ])('%s', (_, now, factor) => {
    expect(cornerFactor({ width: 100, height: 50 }, now)).toBe(factor);
  });

  it('scales line height and spacing only when they are numbers', () => {
    expect(scaledType({ width: 1, height: 1, fontSize: 20, lineHeight: 24, letterSpacing: 1 }, 2)).toEqual({ fontSize: 40, lineHeight: 48, letterSpacing: 2 });
    expect(scaledType({ width: 1, height: 1, fontSize: 20, lineHeight: { type: 'percent', value: 1.5 } }, 2)).toEqual({ fontSize: 40 });
  });
});
