// The page's access to the desktop shell, which defines window.__QUORVIN_SHELL__ before any page
// script runs. Outside the shell (a plain browser) the page still runs without calling anything.

export interface QuorvinShell {
  invoke<T>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  plugin<T>(op: string, args?: Record<string, unknown>): Promise<T>;
  assetBase: string;
  // The user's languages in order, given by a webview that shows the page only the first of them.
  languages?: readonly string[];
}

declare global {
  interface Window {
    __QUORVIN_SHELL__?: QuorvinShell;
  }
}

export function desktopShell(): QuorvinShell | undefined {
  try {
    const shell = typeof window === 'undefined' ? undefined : window.__QUORVIN_SHELL__;
    return shell && typeof shell.invoke === 'function' ? shell : undefined;
  } catch {
    return undefined;
  }
}

export function isDesktopShell(): boolean {
  return desktopShell() !== undefined;
}

// The one way a command is called. Rejects with the backend's plain error text, unchanged; outside
// the shell with an error object, which views handle like any failure.
export function invokeCommand<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const shell = desktopShell();
  if (!shell) return Promise.reject(new Error('desktop shell not available'));
  return shell.invoke<T>(cmd, args);
}

// A gated shell operation (window title and theme, message box, opener).
export function invokePlugin<T>(op: string, args: Record<string, unknown> = {}): Promise<T> {
  const shell = desktopShell();
  if (!shell) return Promise.reject(new Error('desktop shell not available'));
  return shell.plugin<T>(op, args);
}

// A local file as the webview loads it through the asset scheme.
export function assetUrl(path: string): string {
  const shell = desktopShell();
  return (shell?.assetBase ?? '') + encodeURIComponent(path);
}
