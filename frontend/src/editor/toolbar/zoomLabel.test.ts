import { describe, expect, it } from 'vitest';
import { zoomLabel } from './zoomLabel';

describe('zoom label', () => {
  it.each([
    [0.5, '50%'],
    [1.234, '123%'],
    ['auto', 'toolbar.zoom.auto'],
    ['fit-width', 'toolbar.zoom.fitWidth'],
    ['bogus', 'toolbar.zoom.auto'],
    [undefined, 'toolbar.zoom.auto'],
  ])('shows %s as %s', (mode, label) => expect(zoomLabel(mode, (key) => key)).toBe(label));
});
