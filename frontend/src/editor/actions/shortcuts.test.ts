import { expect, it } from 'vitest';
import { shortcutFor } from './shortcuts';

const press = (key: string, mods: Partial<{ ctrlKey: boolean; metaKey: boolean; shiftKey: boolean }> = {}) => ({
  key, ctrlKey: false, metaKey: false, shiftKey: false, ...mods,
});

it.each([
  [press('Delete'), 'remove'],
  [press('Backspace'), 'remove'],
  [press('Delete', { ctrlKey: true }), undefined],
  [press('z', { ctrlKey: true }), 'undo'],
  [press('Z', { metaKey: true, shiftKey: true }), 'redo'],
  [press('y', { ctrlKey: true }), 'redo'],
  [press('c', { metaKey: true }), 'copy'],
  [press('v', { ctrlKey: true }), 'paste'],
  [press('s', { ctrlKey: true }), 'save'],
  [press('s'), undefined],
  [press('a', { ctrlKey: true }), undefined],
])('%o is %s', (keys, shortcut) => expect(shortcutFor(keys)).toBe(shortcut));
