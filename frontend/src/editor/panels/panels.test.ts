import { describe, expect, it } from 'vitest';
import { firstPicture } from './uploadFiles';
import { clampPage, pageCount, pageOfProject, pageRange } from './worksPaging';

describe('works switcher paging', () => {
  const ids = Array.from({ length: 25 }, (_, i) => `p${i + 1}`);
  it('opens on the page of the current project', () => {
    expect(pageOfProject(ids, 'p23')).toBe(3);
    expect(pageOfProject(ids, 'p10')).toBe(1);
    expect(pageOfProject(ids, 'gone')).toBeUndefined();
    expect(pageRange(3, 25)).toEqual({ start: 21, end: 25, total: 25 });
  });

  it.each([
    [0, 1],
    [10, 1],
    [11, 2],
  ])('%i projects give %i pages', (count, pages) => expect(pageCount(count)).toBe(pages));

  it('moves a page past the end to the last page', () => {
    expect(clampPage(4, 25)).toBe(3);
    expect(clampPage(0, 25)).toBe(1);
  });
});

describe('upload file choice', () => {
  it.each([
    ['a BMP and a PNG give the PNG', [{ name: 'a.bmp', type: 'image/bmp' }, { name: 'b.png', type: 'image/png' }], 'b.png'],
    ['a name without a type still counts', [{ name: 'C.JPEG', type: '' }], 'C.JPEG'],
    ['an SVG is not taken', [{ name: 'v.svg', type: 'image/svg+xml' }], undefined],
    ['nothing picked', [], undefined],
  ])('%s', (_, files, chosen) => expect(firstPicture(files)?.name).toBe(chosen));
});
