import { describe, expect, it } from 'vitest';
import { pageCount, pageItems, pageRange, queryWithPage } from './paging';

describe('pages of a list', () => {
  it.each([
    [0, 10, 1],
    [1, 10, 1],
    [10, 10, 1],
    [11, 10, 2],
    [25, 10, 3],
    [50, 20, 3],
  ])('%d items by %d make %d pages', (total, size, pages) => {
    expect(pageCount(total, size)).toBe(pages);
  });

  it.each([
    [25, 2, 10, { start: 11, end: 20, total: 25 }],
    [25, 3, 10, { start: 21, end: 25, total: 25 }],
    [0, 1, 10, { start: 0, end: 0, total: 0 }],
    [45, 3, 20, { start: 41, end: 45, total: 45 }],
  ])('%d items, page %d of %d: range', (total, page, size, range) => {
    expect(pageRange(total, page, size)).toEqual(range);
  });

  it('takes the page slice', () => {
    const items = Array.from({ length: 25 }, (_, i) => i);
    expect(pageItems(items, 3, 10)).toEqual([20, 21, 22, 23, 24]);
    expect(pageItems(items, 1, 10)).toHaveLength(10);
  });
});

describe('page written into the address', () => {
  it.each([
    ['section=tasks', 'tasks', 3, 'section=tasks&page=3'],
    ['section=tasks&page=3', 'tasks', 1, 'section=tasks'],
    ['', 'tasks', 2, 'section=tasks&page=2'],
    ['section=projects&page=2&x=1', 'projects', 0, 'section=projects&x=1'],
    ['section=tasks', 'tasks', -4, 'section=tasks'],
    ['section=tasks', 'tasks', 2.9, 'section=tasks&page=2'],
  ])('%s → page %d', (query, section, page, want) => {
    expect(queryWithPage(new URLSearchParams(query), section, page).toString()).toBe(want);
  });
});
