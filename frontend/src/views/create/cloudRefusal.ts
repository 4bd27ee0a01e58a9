// The checks a cloud submission passes before anything is read or sent, in the order the user meets them.

export interface CloudSubmission {
  signedIn: boolean;
  count: number;
  unitCost: number;
  balance: number;
  // Only the batch view has a save mode; undefined skips the folder check.
  folderMissing?: boolean;
}

export interface Refusal {
  key: string;
  values?: Record<string, number>;
}

export function cloudRefusal(submission: CloudSubmission, noFilesKey: string): Refusal | null {
  if (!submission.signedIn) return { key: 'cloud.loginRequired' };
  if (submission.count === 0) return { key: noFilesKey };
  const total = submission.unitCost * submission.count;
  if (total > submission.balance) return { key: 'cloud.insufficientPoints', values: { cost: total, balance: submission.balance } };
  if (submission.folderMissing) return { key: 'batch.outputDirRequired' };
  return null;
}
