import { describe, expect, it } from 'vitest';
import { popoverPlacement } from './placement';

describe('colour popover placement', () => {
  it.each([
    ['below', { top: 100, bottom: 132, right: 1000 }, { width: 1280, height: 800 }, { top: 136, left: 720, width: 280 }],
    ['above near the bottom', { top: 700, bottom: 732, right: 1000 }, { width: 1280, height: 800 }, { top: 296, left: 720, width: 280 }],
    ['above but not past the top', { top: 300, bottom: 332, right: 1000 }, { width: 1280, height: 500 }, { top: 8, left: 720, width: 280 }],
    ['kept inside a narrow window', { top: 0, bottom: 32, right: 100 }, { width: 200, height: 800 }, { top: 36, left: 8, width: 184 }],
  ])('%s', (_, trigger, window, placed) => expect(popoverPlacement(trigger, window)).toEqual(placed));
});
