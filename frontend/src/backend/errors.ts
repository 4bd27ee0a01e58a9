// How views turn a rejected command (a plain text, or an error object outside the shell) into a message.

// The error's message, else the rejected text, else an object's message field, else the fallback.
export function errorTextOr(error: unknown, fallback: string): string {
  if (error instanceof Error && error.message.trim() !== '') return error.message;
  if (typeof error === 'string' && error.trim() !== '') return error;
  if (error && typeof error === 'object' && 'message' in error) {
    const message = (error as { message: unknown }).message;
    if (typeof message === 'string' && message.trim() !== '') return message;
  }
  return fallback;
}

// A rejection as an error object that carries the backend's text, else the caller's own.
export function errorWithTextOr(error: unknown, fallback: string): Error {
  return new Error(errorTextOr(error, fallback));
}

// Only an error object's message; anything else (a backend's plain text included) gives the fallback.
export function errorObjectMessageOr(error: unknown, fallback: string): string {
  return error instanceof Error && error.message !== '' ? error.message : fallback;
}

export type FileAccessErrorKind = 'systemSettings' | 'retry' | 'denied' | 'other';

export interface FileAccessErrorClass {
  kind: FileAccessErrorKind;
  // The backend's text after its code ('' when the view's own text applies).
  detail: string;
}

const DENIED_MARKERS = ['bookmark', 'security-scoped', '无法访问', '文件访问', 'FILE_ACCESS'];

export function classifyFileAccessError(text: string): FileAccessErrorClass {
  const trimmed = text.trim();
  if (trimmed.startsWith('FILE_ACCESS_SYSTEM_SETTINGS:'))
    return { kind: 'systemSettings', detail: trimmed.slice('FILE_ACCESS_SYSTEM_SETTINGS:'.length).trim() };
  if (trimmed.startsWith('FILE_ACCESS_RETRY:')) return { kind: 'retry', detail: trimmed.slice('FILE_ACCESS_RETRY:'.length).trim() };
  if (DENIED_MARKERS.some((marker) => trimmed.includes(marker))) return { kind: 'denied', detail: '' };
  return { kind: 'other', detail: trimmed };
}

export function rejectionText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (error === undefined || error === null) return '';
  return String(error);
}
