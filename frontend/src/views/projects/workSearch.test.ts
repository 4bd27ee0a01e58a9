import { describe, expect, it } from 'vitest';
import { matchingWorks } from './workSearch';

describe('works search', () => {
  const works = [
    { id: 'a', fileName: 'Cover-Page.PNG', name: 'Chapter One' },
    { id: 'b', fileName: 'source.png', name: 'Holiday Poster' },
    { id: 'c', fileName: 'menu.jpg', name: 'menu.jpg' },
  ];
  it.each([
    ['', ['a', 'b', 'c']],
    ['   ', ['a', 'b', 'c']],
    ['cover', ['a']],
    ['  POSTER ', ['b']],
    ['.jpg', ['c']],
    ['chapter one', ['a']],
    ['nothing', []],
  ])('"%s"', (search, ids) => {
    expect(matchingWorks(works, search).map((w) => w.id)).toEqual(ids);
  });
});
