import { afterEach, describe, expect, it } from 'vitest';
import { setNativeTheme } from '../backend/nativeShell';
import { applyThemeMode, pushNativeTheme } from './themeMode';

const globalWindow = globalThis as unknown as { window?: Record<string, unknown> };

// A shell whose theme operations answer only when released.
function slowShell() {
  const ops: string[] = [];
  const pending: (() => void)[] = [];
  globalWindow.window = {
    __QUORVIN_SHELL__: {
      invoke: () => Promise.resolve(null),
      plugin: (op: string, args: { theme: string }) => {
        ops.push(`${op}=${args.theme}`);
        return new Promise((resolve) => pending.push(() => resolve(null)));
      },
      assetBase: '',
    },
  };
  return { ops, release: () => pending.splice(0).forEach((answer) => answer()) };
}

afterEach(() => {
  delete globalWindow.window;
});

describe('the native theme', () => {
  it('asks for the app-wide and the window theme together, not one after the other', async () => {
    const shell = slowShell();
    const done = setNativeTheme('dark');
    expect(shell.ops).toEqual(['app.set_app_theme=dark', 'window.set_theme=dark']);
    shell.release();
    await expect(done).resolves.toBeUndefined();
  });

  it('is sent once per change, however often the page applies it', () => {
    const shell = slowShell();
    ['light', 'light', 'light', 'dark', 'dark', 'light'].forEach((theme) => pushNativeTheme(theme as 'light' | 'dark'));
    expect(shell.ops).toEqual([
      'app.set_app_theme=light', 'window.set_theme=light',
      'app.set_app_theme=dark', 'window.set_theme=dark',
      'app.set_app_theme=light', 'window.set_theme=light',
    ]);
  });

  it('gives the window back the system theme in "system" mode, so the page reads the system again', () => {
    const shell = slowShell();
    const root = { classList: { toggle: () => true }, style: {} };
    (globalThis as unknown as { document?: unknown }).document = { documentElement: root };
    (['dark', 'system', 'system', 'light'] as const).forEach((mode) => applyThemeMode(mode));
    delete (globalThis as unknown as { document?: unknown }).document;
    expect(shell.ops).toEqual([
      'app.set_app_theme=dark', 'window.set_theme=dark',
      'app.set_app_theme=null', 'window.set_theme=null',
      'app.set_app_theme=light', 'window.set_theme=light',
    ]);
  });
});
