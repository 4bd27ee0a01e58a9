import { expect, it } from 'vitest';
import { resolveEditableImagePath } from './editableImage';
import type { PictureStore as EditableImageIo } from './pictureStore';

const BASE = 'asset://localhost/';
const io = (written: string[]): EditableImageIo => ({
  assetBase: BASE,
  remap: async (p) => p.replace('C:/Users/me/AppData/Roaming/com.quorvin.translate', '/data'),
  fetchBytes: async () => new Uint8Array([1]),
  write: async (p) => (written.push(p), p),
  now: () => 42,
});

it.each([
  ['an asset URL gives its path', BASE + encodeURIComponent('/data/tasks/t/inpainted.png'), '/data/tasks/t/inpainted.png', []],
  ['a legacy path is remapped', 'C:/Users/me/AppData/Roaming/com.quorvin.translate/tasks/t/a.png', '/data/tasks/t/a.png', []],
  ['a JPEG data URL is written as .jpg', 'data:image/jpeg;base64,AA', '/data/tasks/t/tmp/edit-source-42.jpg', ['/data/tasks/t/tmp/edit-source-42.jpg']],
  ['a blob is written as .png', 'blob:x', '/data/tasks/t/tmp/edit-source-42.png', ['/data/tasks/t/tmp/edit-source-42.png']],
])('%s', async (_, value, path, writes) => {
  const written: string[] = [];
  expect(await resolveEditableImagePath(value, '/data/tasks/t', io(written))).toBe(path);
  expect(written).toEqual(writes);
});

it('refuses an address it cannot read', async () => {
  await expect(resolveEditableImagePath('ftp://x/a.png', '/data/tasks/t', io([]))).rejects.toThrow('无法解析图片路径');
});
