// The requests of the cloud AI image edit, each with the bearer credential of the signed-in user.
import { cloudFetchJson } from './cloudFetch';

export const EDIT_REQUEST_TIMEOUT_MS = 15_000;
export const EDIT_CREATE_TIMEOUT_MS = 300_000;

export interface EditCharge {
  cost?: number;
  skipped?: boolean;
}

export interface EditTaskOutput {
  artifacts?: { kind?: unknown; url?: unknown }[];
  primaryAsset?: { url?: unknown } | null;
  assets?: { url?: unknown }[];
}

export interface EditTaskState {
  id?: string;
  status?: string;
  pollAfterMs?: number;
  errorMessage?: string;
  output?: EditTaskOutput | null;
}

const bearer = (token: string) => ({ Authorization: 'Bearer ' + token });

function editJson<T>(path: string, init: RequestInit): Promise<T> {
  return cloudFetchJson<T>(path, init, { timeoutMs: EDIT_REQUEST_TIMEOUT_MS, emptyFailure: (status) => `云端请求失败 (${status})` });
}

export function chargeEdit(token: string, clientTaskId: string, productType: string, modelKey: string): Promise<EditCharge> {
  return editJson<EditCharge>('/points/cloud-task/debit', {
    method: 'POST',
    headers: { ...bearer(token), 'Content-Type': 'application/json' },
    body: JSON.stringify({ clientTaskId, productType, modelKey }),
  });
}

export function refundEdit(token: string, clientTaskId: string): Promise<unknown> {
  return editJson('/points/cloud-task/refund', {
    method: 'POST',
    headers: { ...bearer(token), 'Content-Type': 'application/json' },
    body: JSON.stringify({ clientTaskId }),
  });
}

// The form sets its own content type, boundary included.
export function createEditTask(token: string, form: FormData): Promise<EditTaskState> {
  return cloudFetchJson<EditTaskState>(
    '/tasks/multipart',
    { method: 'POST', headers: bearer(token), body: form },
    { timeoutMs: EDIT_CREATE_TIMEOUT_MS, emptyFailure: (status) => `创建云端任务失败 (${status})` },
  );
}

export function pollEditTaskOnce(token: string, taskId: string): Promise<EditTaskState> {
  return editJson<EditTaskState>('/tasks/' + encodeURIComponent(taskId), { method: 'GET', headers: bearer(token) });
}
