import { describe, expect, it } from 'vitest';
import type { StatusFilter } from './queueStatus';
import { bulkCounts, isSearching, matchingTasks, sameRows, type ListedTask } from './taskList';

const task = (id: string, status: string, more: Partial<ListedTask> = {}): ListedTask => ({
  id,
  fileName: `${id}.png`,
  sourcePath: `/data/tasks/${id}/source.png`,
  status,
  progress: 0,
  stageMessage: '',
  updatedAt: '2026-01-01T00:00:00Z',
  inpaintedPath: null,
  outputPath: null,
  ...more,
});

describe('same rows', () => {
  const base = [task('a', 'queued'), task('b', 'ocr', { progress: 20 })];

  it('is equal for a list with the same rows', () => {
    expect(sameRows(base, base.map((t) => ({ ...t })))).toBe(true);
  });

  it('treats an absent path like an empty one', () => {
    expect(sameRows([task('a', 'queued', { outputPath: '' })], [task('a', 'queued')])).toBe(true);
  });

  it.each<[string, ListedTask[]]>([
    ['order', [base[1], base[0]]],
    ['length', [base[0]]],
    ['status', [base[0], { ...base[1], status: 'mask' }]],
    ['progress', [base[0], { ...base[1], progress: 21 }]],
    ['stage message', [base[0], { ...base[1], stageMessage: 'x' }]],
    ['update time', [base[0], { ...base[1], updatedAt: 'later' }]],
    ['inpainted path', [base[0], { ...base[1], inpaintedPath: '/p.png' }]],
    ['output path', [base[0], { ...base[1], outputPath: '/o.png' }]],
    ['untranslated note', [base[0], { ...base[1], translationNote: 'no_translator' }]],
  ])('changes with the %s', (_what, changed) => {
    expect(sameRows(base, changed)).toBe(false);
    expect(sameRows(changed, base)).toBe(false);
  });
});

describe('filter and search', () => {
  const tasks = [
    task('Alpha', 'queued'),
    task('beta', 'pending', { sourcePath: '/Users/Me/Pictures/Holiday/beta.png' }),
    task('gamma', 'inpaint'),
    task('delta', 'paused'),
    task('eps', 'completed'),
    task('zeta', 'failed'),
  ];
  const ids = (filter: StatusFilter, search = '') => matchingTasks(tasks, filter, search).map((t) => t.id);

  it.each<[StatusFilter, string, string[]]>([
    ['all', '', ['Alpha', 'beta', 'gamma', 'delta', 'eps', 'zeta']],
    ['queued', '', ['Alpha', 'beta']],
    ['running', '', ['gamma']],
    ['completed', '', ['eps']],
    ['failed', '', ['zeta']],
    ['all', '  alpha ', ['Alpha']],
    ['all', 'holiday', ['beta']],
    ['all', '   ', ['Alpha', 'beta', 'gamma', 'delta', 'eps', 'zeta']],
    ['running', 'alpha', []],
  ])('%s / "%s"', (filter, search, want) => {
    expect(ids(filter, search)).toEqual(want);
  });

  it('blanks alone are no search', () => {
    expect(isSearching('all', '   ')).toBe(false);
    expect(isSearching('all', 'x')).toBe(true);
    expect(isSearching('failed', '')).toBe(true);
  });

  it.each<[StatusFilter, { pausable: number; resumable: number }]>([
    ['all', { pausable: 3, resumable: 1 }],
    ['queued', { pausable: 2, resumable: 0 }],
    ['running', { pausable: 1, resumable: 0 }],
    ['completed', { pausable: 0, resumable: 0 }],
  ])('bulk counts under %s', (filter, counts) => {
    expect(bulkCounts(tasks, filter)).toEqual(counts);
  });
});
