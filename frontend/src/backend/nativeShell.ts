// The shell's own operations that the page calls directly.
import { invokePlugin } from './shell';

export type MessageKind = 'info' | 'warning' | 'error';
export type ResolvedTheme = 'light' | 'dark';

export const showNativeMessage = (message: string, title: string, kind: MessageKind) =>
  invokePlugin<null>('dialog.message', { message, title, kind });

export const openUrl = (url: string) => invokePlugin<null>('opener.open_url', { url });

export const setNativeWindowTitle = (title: string) => invokePlugin<null>('window.set_title', { title });

// The application-wide theme and the window's, asked together: each is set even when the other
// fails, and a failure changes nothing on the page. `null` gives the window back the system's theme.
export async function setNativeTheme(theme: ResolvedTheme | null): Promise<void> {
  await Promise.all(['app.set_app_theme', 'window.set_theme'].map((op) => invokePlugin<null>(op, { theme }).catch(() => undefined)));
}
