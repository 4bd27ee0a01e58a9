// The shell's own operations that the page calls directly.
import { invokePlugin } from './shell';

export type MessageKind = 'info' | 'warning' | 'error';
export type ResolvedTheme = 'light' | 'dark';

export const showNativeMessage = (message: string, title: string, kind: MessageKind) =>
  invokePlugin<null>('dialog.message', { message, title, kind });

export const openUrl = (url: string) => invokePlugin<null>('opener.open_url', { url });

export const setNativeWindowTitle = (title: string) => invokePlugin<null>('window.set_title', { title });

export async function setNativeTheme(theme: ResolvedTheme): Promise<void> {
  await invokePlugin<null>('app.set_app_theme', { theme });
  await invokePlugin<null>('window.set_theme', { theme });
}
