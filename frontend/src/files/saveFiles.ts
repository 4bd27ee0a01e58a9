// Saving bytes the user asked for: the native save dialog in the shell, a browser download outside it.
import i18n from '../i18n';
import { saveSecurityScopedBytes } from '../backend/commands';
import { showNativeMessage } from '../backend/nativeShell';
import type { SaveDialogFilter } from '../backend/records';
import { isDesktopShell } from '../backend/shell';

export type ExportFormat = 'png' | 'jpg' | 'webp';

export function exportImageFilters(format: ExportFormat | string): SaveDialogFilter[] {
  if (format === 'jpg') return [{ name: i18n.t('nativeDialog.jpegFilter'), extensions: ['jpg', 'jpeg'] }];
  if (format === 'webp') return [{ name: i18n.t('nativeDialog.webpFilter'), extensions: ['webp'] }];
  return [{ name: i18n.t('nativeDialog.pngFilter'), extensions: ['png'] }];
}

export function downloadBlobInBrowser(data: Blob, fileName: string): boolean {
  const url = URL.createObjectURL(data);
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
  return true;
}

// True when saved; false when the user cancelled the save dialog.
export async function saveBlobAs(data: Blob, defaultName: string, filters: SaveDialogFilter[]): Promise<boolean> {
  if (!isDesktopShell()) return downloadBlobInBrowser(data, defaultName);
  const bytes = new Uint8Array(await data.arrayBuffer());
  return (await saveSecurityScopedBytes(bytes, defaultName, filters)) !== null;
}

export async function showErrorMessage(text: string): Promise<void> {
  if (isDesktopShell()) {
    try {
      await showNativeMessage(text, i18n.t('nativeDialog.saveFailedTitle'), 'error');
      return;
    } catch {
      // fall through to the webview's own box
    }
  }
  window.alert(text);
}
