import { describe, expect, test } from 'vitest';
import { acceptList, browserFileId, isAcceptedFile, newEntries, pathFileName } from './acceptedImages';
import { cloudRefusal } from './cloudRefusal';

describe('accepted browser files', () => {
  test.each([
    [{ name: 'a.png', type: 'image/png' }, true, true],
    [{ name: 'scan', type: 'image/jpeg' }, true, true],
    [{ name: 'Photo.HEIC', type: '' }, true, false],
    [{ name: 'x.bmp', type: 'image/bmp' }, true, false],
    [{ name: 'IMG.JPEG', type: '' }, true, true],
    [{ name: 'notes.txt', type: 'text/plain' }, false, false],
    [{ name: 'anim.gif', type: 'image/gif' }, false, false],
  ])('%j: local %s, cloud %s', (file, local, cloud) => {
    expect(isAcceptedFile(file, 'local')).toBe(local);
    expect(isAcceptedFile(file, 'cloud')).toBe(cloud);
  });

  test('the input accept lists name the MIME types', () => {
    expect(acceptList('cloud')).toBe('image/jpeg,image/png,image/webp');
    expect(acceptList('local').split(',')).toHaveLength(6);
  });
});

test('ids and names', () => {
  expect(browserFileId({ name: 'a.png', size: 12, lastModified: 99 })).toBe('a.png-12-99');
  expect(pathFileName('/home/u/a.png')).toBe('a.png');
  expect(pathFileName('C:\\pics\\b.jpg')).toBe('b.jpg');
  expect(pathFileName('plain.png')).toBe('plain.png');
});

test('new entries skip ids already listed and doubles within one addition', () => {
  const list = [{ id: 'a' }];
  expect(newEntries(list, [{ id: 'a' }, { id: 'b' }, { id: 'b' }, { id: 'c' }])).toEqual([{ id: 'b' }, { id: 'c' }]);
});

describe('cloud submission checks, in order', () => {
  const ok = { signedIn: true, count: 3, unitCost: 10, balance: 30 };
  test.each([
    [{ ...ok }, null],
    [{ ...ok, unitCost: 11 }, { key: 'cloud.insufficientPoints', values: { cost: 33, balance: 30 } }],
    [{ ...ok, signedIn: false, count: 0, unitCost: 99 }, { key: 'cloud.loginRequired' }],
    [{ ...ok, count: 0 }, { key: 'no-files' }],
    [{ ...ok, unitCost: 11, folderMissing: true }, { key: 'cloud.insufficientPoints', values: { cost: 33, balance: 30 } }],
    [{ ...ok, folderMissing: true }, { key: 'batch.outputDirRequired' }],
    [{ ...ok, unitCost: 0, balance: 0 }, null],
  ])('%j', (submission, expected) => {
    expect(cloudRefusal(submission, 'no-files')).toEqual(expected);
  });
});
