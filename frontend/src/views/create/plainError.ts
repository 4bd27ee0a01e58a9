import type { FileAccessErrorMessage } from '../../files/fileAccessError';

// A view's own refusal, shown in the same banner as file-access failures.
export const plainError = (message: string): FileAccessErrorMessage => ({ message, showSettingsButton: false });
