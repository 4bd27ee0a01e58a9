import { describe, expect, it } from 'vitest';
import { coverPath, taskThumbnailPath } from './thumbnailPath';

const SERVE = 'http://127.0.0.1:4321/s3cret/asset/';
const work = '/data/tasks/t1';

describe('thumbnail of a task', () => {
  const task = (inpaintedPath: string | null, sourcePath: string, workDir = work) => taskThumbnailPath({ inpaintedPath, sourcePath, workDir }, SERVE);

  it.each([
    ['the inpainted image in the work folder', task('/data/tasks/t1/inpainted.png', '/data/tasks/t1/source.png'), '/data/tasks/t1/inpainted.png'],
    ['the source when nothing is inpainted yet', task(null, '/data/tasks/t1/source.png'), '/data/tasks/t1/source.png'],
    ['the cover when the image lies elsewhere', task(null, '/home/me/a.png'), '/data/tasks/t1/cover.png'],
    ['a folder that only shares a prefix is elsewhere', task(null, '/data/tasks/t10/source.png'), '/data/tasks/t1/cover.png'],
    ['an asset URL is read as its path', task(SERVE + encodeURIComponent('/data/tasks/t1/inpainted.png'), ''), '/data/tasks/t1/inpainted.png'],
    ['backslashes and a trailing slash of the folder', task(null, 'C:\\Data\\tasks\\t1\\source.png', 'C:\\Data\\tasks\\t1\\'), 'C:\\Data\\tasks\\t1\\source.png'],
    ['the candidate alone without a work folder', task(null, '/home/me/a.png', ''), '/home/me/a.png'],
  ])('%s', (_name, got, want) => {
    expect(got).toBe(want);
  });

  it('a work without an image shows its folder cover; without anything, nothing', () => {
    expect(coverPath(work, null, SERVE)).toBe('/data/tasks/t1/cover.png');
    expect(coverPath('', null, SERVE)).toBeUndefined();
  });
});
