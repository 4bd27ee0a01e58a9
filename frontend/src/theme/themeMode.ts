// Theme modes: resolving against the system preference, applying to the page and the native window.
import { setNativeTheme, type ResolvedTheme } from '../backend/nativeShell';
import { isDesktopShell } from '../backend/shell';
import { LOCAL_SETTINGS, readSetting, writeSetting, type ThemeMode } from '../settings/localSettings';

export type { ResolvedTheme, ThemeMode };

const DARK_QUERY = '(prefers-color-scheme: dark)';

export function systemPrefersDark(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia(DARK_QUERY).matches;
}

export function resolveTheme(mode: ThemeMode): ResolvedTheme {
  if (mode === 'system') return systemPrefersDark() ? 'dark' : 'light';
  return mode;
}

// The theme the native side was last sent: each send makes the shell restyle the window, on the
// thread that answers this page, so an unchanged theme is not sent again.
let pushed: ResolvedTheme | null | undefined;

// "system" sends no theme: the window's colour scheme is what the page's media query reads, so a
// window held at the resolved theme would keep "system" at whatever was chosen before it.
export function pushNativeTheme(theme: ResolvedTheme | null): void {
  if (!isDesktopShell() || theme === pushed) return;
  pushed = theme;
  void setNativeTheme(theme);
}

export function applyThemeMode(mode: ThemeMode): ResolvedTheme {
  const resolved = resolveTheme(mode);
  const root = document.documentElement;
  root.classList.toggle('dark', resolved === 'dark');
  root.style.colorScheme = resolved;
  pushNativeTheme(mode === 'system' ? null : resolved);
  return resolved;
}

export function storedThemeMode(): ThemeMode {
  return readSetting(LOCAL_SETTINGS.theme) ?? 'system';
}

export function storeThemeMode(mode: ThemeMode): void {
  writeSetting(LOCAL_SETTINGS.theme, mode);
}

export function watchSystemTheme(onChange: () => void): () => void {
  if (typeof window.matchMedia !== 'function') return () => undefined;
  const query = window.matchMedia(DARK_QUERY);
  query.addEventListener('change', onChange);
  return () => query.removeEventListener('change', onChange);
}
