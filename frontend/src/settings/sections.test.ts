import { describe, expect, it } from 'vitest';
import { pageFromQuery, returnToOf, sectionFromQuery, sectionUrl } from './sections';

describe('main view addresses', () => {
  it.each([
    ['', 'upload'],
    ['section=', 'upload'],
    ['section=nothing', 'upload'],
    ['section=Tasks', 'upload'],
    ['section=tasks', 'tasks'],
    ['section=settings&page=4', 'settings'],
  ])('query %j shows %s', (query, section) => {
    expect(sectionFromQuery(new URLSearchParams(query))).toBe(section);
  });

  it.each([
    ['page=abc', 1],
    ['page=0', 1],
    ['page=-3', 1],
    ['page=2.7', 2],
    ['page=', 1],
    ['page=Infinity', 1],
    ['page=12', 12],
    ['', 1],
  ])('query %j is page %i', (query, page) => {
    expect(pageFromQuery(new URLSearchParams(query))).toBe(page);
  });

  it('writes New as the bare path and drops the first page', () => {
    expect(sectionUrl('upload', 3)).toBe('/');
    expect(sectionUrl('projects')).toBe('/?section=projects');
    expect(sectionUrl('tasks', 1)).toBe('/?section=tasks');
    expect(sectionUrl('tasks', 3)).toBe('/?section=tasks&page=3');
  });

  it('goes back to the page it came from, else the default', () => {
    expect(returnToOf({ returnTo: '/?section=projects&page=2' }, '/')).toBe('/?section=projects&page=2');
    expect(returnToOf(null, '/?section=tasks')).toBe('/?section=tasks');
    expect(returnToOf({ returnTo: '' }, '/')).toBe('/');
  });
});
