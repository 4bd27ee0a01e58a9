// Following a cloud AI edit task until it ends, and picking its result image.
import { pollEditTaskOnce, type EditTaskOutput, type EditTaskState } from './aiEditRequest';

export const EDIT_POLL_LIMIT_MS = 1_800_000;
// How long a task may report success without an image before that counts as a failure.
export const EDIT_RESULT_GRACE_MS = 120_000;
const MIN_POLL_DELAY_MS = 1_500;
const DEFAULT_POLL_DELAY_MS = 3_000;

export function editPollDelay(pollAfterMs: unknown): number {
  const asked = typeof pollAfterMs === 'number' && Number.isFinite(pollAfterMs) ? pollAfterMs : DEFAULT_POLL_DELAY_MS;
  return Math.max(MIN_POLL_DELAY_MS, asked);
}

function httpUrl(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const url = value.trim();
  return /^https?:\/\//i.test(url) ? url : null;
}

export function pickResultUrl(output: EditTaskOutput | null | undefined): string | null {
  if (!output || typeof output !== 'object') return null;
  const artifacts = Array.isArray(output.artifacts) ? output.artifacts : [];
  const assets = Array.isArray(output.assets) ? output.assets : [];
  const image = artifacts.find((item) => item?.kind === 'image' && httpUrl(item.url));
  const any = artifacts.find((item) => httpUrl(item?.url));
  const asset = assets.find((item) => httpUrl(item?.url));
  return httpUrl(image?.url) ?? httpUrl(any?.url) ?? httpUrl(output.primaryAsset?.url) ?? httpUrl(asset?.url);
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

// Ends with the task's last answer: success with an image, failed or canceled.
export async function pollEditTask(token: string, taskId: string): Promise<EditTaskState> {
  const started = Date.now();
  let graceStart: number | null = null;
  while (Date.now() - started < EDIT_POLL_LIMIT_MS) {
    const state = await pollEditTaskOnce(token, taskId);
    if (state.status === 'success') {
      if (pickResultUrl(state.output)) return state;
      const now = Date.now();
      if (graceStart === null) graceStart = now;
      else if (now - graceStart > EDIT_RESULT_GRACE_MS) throw new Error('云端任务已成功但未返回图片');
    } else if (state.status === 'failed' || state.status === 'canceled') {
      return state;
    } else {
      graceStart = null;
    }
    await sleep(editPollDelay(state.pollAfterMs));
  }
  throw new Error('云端任务超时');
}
