// Queues entries one command at a time, so a failure tells exactly which entries were queued:
// those leave the list, the others stay with the reason, and a second press never queues (or, for
// cloud images, charges) an entry twice.
import i18n from '../../i18n';
import type { FileAccessErrorMessage } from '../../files/fileAccessError';

export interface QueueOutcome<T> {
  queued: T[];
  failed: T[];
  firstFailure: unknown;
}

export async function queueEach<T>(entries: readonly T[], queueOne: (entry: T) => Promise<unknown>): Promise<QueueOutcome<T>> {
  const outcome: QueueOutcome<T> = { queued: [], failed: [], firstFailure: undefined };
  for (const entry of entries) {
    try {
      await queueOne(entry);
      outcome.queued.push(entry);
    } catch (failure) {
      if (outcome.failed.length === 0) outcome.firstFailure = failure;
      outcome.failed.push(entry);
    }
  }
  return outcome;
}

// The view's reason for the first failure, then which entries were not queued.
export function notQueuedError<T>(outcome: QueueOutcome<T>, reason: FileAccessErrorMessage, nameOf: (entry: T) => string): FileAccessErrorMessage {
  const names = outcome.failed.map(nameOf).join(', ');
  return { ...reason, message: `${reason.message}\n${i18n.t('batch.notQueued', { count: outcome.failed.length, name: names })}` };
}
