import { appendDiagnosticLog, getDiagnosticLogPathsCommand } from './commands';
import type { DiagnosticLogPaths } from './records';
import { isDesktopShell } from './shell';

export type DiagnosticCategory = 'startup' | 'i18n' | 'cloud-api' | 'fonts';

// Fire and forget: a log line must never hold up or break what the page is doing.
export function logDiagnostic(category: DiagnosticCategory, message: string): void {
  if (!isDesktopShell()) return;
  appendDiagnosticLog(category, message).catch(() => undefined);
}

export async function getDiagnosticLogPaths(): Promise<DiagnosticLogPaths | null> {
  if (!isDesktopShell()) return null;
  return getDiagnosticLogPathsCommand().catch(() => null);
}
