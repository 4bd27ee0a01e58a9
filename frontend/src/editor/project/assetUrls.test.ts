import { describe, expect, it } from 'vitest';
import { assetUrlToPath, isUnsavedPicture, toAssetUrl, toStoredPath } from './assetUrls';

const SERVE = 'http://127.0.0.1:4321/s3cret/asset/';
const WINDOW = 'asset://localhost/';
const PATH = '/data/tasks/t 1/图.png';

describe('asset URLs', () => {
  it.each([
    ['window form', WINDOW, WINDOW + encodeURIComponent(PATH), PATH],
    ['serve form', SERVE, SERVE + encodeURIComponent(PATH), PATH],
    ['window form seen from serve mode', SERVE, WINDOW + encodeURIComponent(PATH), PATH],
    ['another http address', SERVE, 'http://example.com/a.png', undefined],
    ['a plain path', WINDOW, PATH, undefined],
    ['a data URL', WINDOW, 'data:image/png;base64,AAAA', undefined],
    ['a broken escape keeps the text', WINDOW, `${WINDOW}a%zz`, 'a%zz'],
  ])('%s turns back into its path', (_, base, value, path) => {
    expect(assetUrlToPath(value, base)).toBe(path);
  });

  it.each([
    ['a path', PATH, SERVE + encodeURIComponent(PATH)],
    ['an asset URL of the other form', WINDOW + encodeURIComponent(PATH), SERVE + encodeURIComponent(PATH)],
    ['a remote address', 'https://example.com/a.png', 'https://example.com/a.png'],
    ['a data URL', 'data:image/png;base64,AAAA', 'data:image/png;base64,AAAA'],
    ['a blob URL', 'blob:http://x/1', 'blob:http://x/1'],
    ['a Windows path', 'C:\\data\\a.png', SERVE + encodeURIComponent('C:\\data\\a.png')],
  ])('%s becomes the address the page loads', (_, value, url) => {
    expect(toAssetUrl(value, SERVE)).toBe(url);
  });

  it('stores paths, never the shell addresses', () => {
    expect(toStoredPath(SERVE + encodeURIComponent(PATH), SERVE)).toBe(PATH);
    expect(toStoredPath('https://example.com/a.png', SERVE)).toBe('https://example.com/a.png');
  });

  it.each([
    [SERVE + encodeURIComponent(PATH), false],
    [PATH, false],
    ['data:image/png;base64,AAAA', true],
    ['blob:http://x/1', true],
    ['http://example.com/a.png', true],
  ])('%s needs writing to disk: %s', (value, unsaved) => {
    expect(isUnsavedPicture(value, SERVE)).toBe(unsaved);
  });
});
