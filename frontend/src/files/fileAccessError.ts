import i18n from '../i18n';
import { classifyFileAccessError, rejectionText } from '../backend/errors';

// Only macOS has files-and-folders privacy settings to send the user to; elsewhere the backend's
// own text says what went wrong.
const HAS_PRIVACY_SETTINGS = typeof navigator !== 'undefined' && /Mac OS X|Macintosh/.test(navigator.userAgent);

export interface FileAccessErrorMessage {
  message: string;
  showSettingsButton: boolean;
}

// The message for a rejected file-picking or task-creating call; fallbackKey names the view's own text.
export function describeFileAccessError(error: unknown, fallbackKey: string): FileAccessErrorMessage {
  const found = classifyFileAccessError(rejectionText(error));
  switch (found.kind) {
    case 'systemSettings':
      if (HAS_PRIVACY_SETTINGS) return { message: i18n.t('translation.fileAccessSystemSettings'), showSettingsButton: true };
      return { message: found.detail || i18n.t(fallbackKey), showSettingsButton: false };
    case 'retry':
      return { message: found.detail || i18n.t('translation.fileAccessRetry'), showSettingsButton: false };
    case 'denied':
      return { message: i18n.t('translation.fileAccessDenied'), showSettingsButton: false };
    case 'other':
      return { message: found.detail || i18n.t(fallbackKey), showSettingsButton: false };
  }
}
