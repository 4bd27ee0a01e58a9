import { describe, expect, it } from 'vitest';
import {
  baseImagePath,
  defaultExportName,
  isInsideFolder,
  joinPath,
  originalImagePath,
  resolveProjectCoverPath,
  workTmpPath,
} from './paths';

describe('editor path rules', () => {
  it.each([
    ['/w', 'a.png', '/w/a.png'],
    ['/w/', 'a.png', '/w/a.png'],
    ['C:\\w\\', 'a.png', 'C:/w/a.png'],
  ])('join %s + %s', (folder, name, joined) => expect(joinPath(folder, name)).toBe(joined));

  it.each([
    ['/w/a.png', '/w', true],
    ['/w', '/w/', true],
    ['C:\\w\\tmp\\a.png', 'C:/w', true],
    ['/w2/a.png', '/w', false],
    ['/W/a.png', '/w', false],
  ])('%s inside %s: %s', (path, folder, inside) => expect(isInsideFolder(path, folder)).toBe(inside));

  it('names the tmp files and the base image', () => {
    expect(workTmpPath('C:\\w\\', 'layer-x-1.png')).toBe('C:/w/tmp/layer-x-1.png');
    expect(baseImagePath('/w', '/elsewhere/a.png')).toBe('/w/inpainted.png');
    expect(baseImagePath(undefined, '/elsewhere/a.png')).toBe('/elsewhere/a.png');
    expect(originalImagePath('/pics/a.jpg', '/w')).toBe('/pics/a.jpg');
    expect(originalImagePath(undefined, '/w')).toBe('/w/source.png');
    expect(originalImagePath(undefined, undefined)).toBeUndefined();
  });

  it.each([
    [undefined, '/p/a.png', '/p/a.png'],
    [undefined, undefined, undefined],
    ['/w', undefined, '/w/cover.png'],
    ['/w', '/w/source.png', '/w/source.png'],
    ['/w', '/pics/a.png', '/w/cover.png'],
  ])('cover of work folder %s and image %s', (w, p, cover) => expect(resolveProjectCoverPath(w, p)).toBe(cover));

  it.each([
    ['scan.page1.png', 'jpg', 'scan.page1.jpg'],
    ['.png', 'webp', 'image.webp'],
    ['noext', 'png', 'noext.png'],
  ] as const)('export name of %s as %s', (name, format, proposed) => expect(defaultExportName(name, format)).toBe(proposed));
});
