import { afterEach, describe, expect, it } from 'vitest';
import { assetUrl, invokeCommand, isDesktopShell } from './shell';

const globalWindow = globalThis as unknown as { window?: Record<string, unknown> };

afterEach(() => {
  delete globalWindow.window;
});

describe('shell access', () => {
  it('is absent outside the desktop shell', async () => {
    globalWindow.window = {};
    expect(isDesktopShell()).toBe(false);
    await expect(invokeCommand('get_app_config')).rejects.toThrow('desktop shell not available');
  });

  it('passes commands through and keeps the error text', async () => {
    const calls: unknown[] = [];
    globalWindow.window = {
      __QUORVIN_SHELL__: {
        invoke: (cmd: string, args: unknown) => {
          calls.push([cmd, args]);
          return cmd === 'bad' ? Promise.reject('FILE_ACCESS_RETRY: x') : Promise.resolve(7);
        },
        plugin: () => Promise.resolve(null),
        assetBase: 'asset://localhost/',
      },
    };
    expect(isDesktopShell()).toBe(true);
    await expect(invokeCommand('list_projects', { limit: 3 })).resolves.toBe(7);
    await expect(invokeCommand('bad')).rejects.toBe('FILE_ACCESS_RETRY: x');
    expect(calls).toEqual([
      ['list_projects', { limit: 3 }],
      ['bad', {}],
    ]);
    expect(assetUrl('/data/tasks/a b.png')).toBe('asset://localhost/%2Fdata%2Ftasks%2Fa%20b.png');
  });
});
