import { expect, it } from 'vitest';
import { pageStyle } from './pageStyle';

const gradient = { type: 'linear' as const, rotation: 90, stops: [{ offset: 0, color: '#000000' }, { offset: 1, color: '#ffffff' }] };

it.each([
  ['a colour', { backgroundType: 'color', backgroundColor: '#ff0000', clipContent: true }, { fill: '#ff0000', overflow: 'hide', hitSelf: true }],
  ['a gradient', { backgroundType: 'color', backgroundColor: gradient }, { fill: gradient, overflow: 'show', hitSelf: false }],
  ['a picture', { backgroundType: 'image', backgroundImageUrl: 'data:x', backgroundColor: '#fff' }, { fill: { type: 'image', url: 'data:x', mode: 'cover' } }],
  ['image type without a picture keeps the colour', { backgroundType: 'image', backgroundImageUrl: '', backgroundColor: '#fff' }, { fill: '#fff' }],
  ['nothing set', {}, { fill: 'transparent', overflow: 'show' }],
] as const)('the page background from %s', (_, settings, expected) => {
  expect(pageStyle(settings)).toMatchObject(expected);
});
