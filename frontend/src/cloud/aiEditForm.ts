// The task form of a cloud AI image edit: the prompt, the image and the optional mask, in the service's order.
import { FREE_EDIT_PRODUCT } from './catalog';

const MASK_NOTE = [
  '【图片说明】第一张图为待编辑的原图；第二张图为 mask 遮罩图（白色区域表示需要修改的区域，黑色区域表示保留不变的区域）。',
  '请仅对 mask 白色覆盖区域进行编辑，第一张图其余部分必须完全保持不变。',
].join('\n');

export function composeEditPrompt(userPrompt: string, withMask: boolean): string {
  const text = userPrompt.trim();
  if (!withMask) return text;
  return text ? `${text}\n\n${MASK_NOTE}` : MASK_NOTE;
}

export function imageContentType(path: string): string {
  const lower = path.toLowerCase();
  if (lower.endsWith('.jpg') || lower.endsWith('.jpeg')) return 'image/jpeg';
  if (lower.endsWith('.webp')) return 'image/webp';
  return 'image/png';
}

export function fileNameOfPath(path: string): string {
  const parts = path.replace(/\\/g, '/').split('/');
  return parts[parts.length - 1];
}

export interface EditFormFile {
  path: string;
  bytes: Uint8Array;
}

export interface EditFormInput {
  clientTaskId: string;
  modelKey: string;
  prompt: string;
  outputDir: string;
  image: EditFormFile;
  mask?: EditFormFile;
}

const filePart = (file: EditFormFile) => new Blob([file.bytes as Uint8Array<ArrayBuffer>], { type: imageContentType(file.path) });

export function buildEditForm(input: EditFormInput): FormData {
  const form = new FormData();
  form.append('productType', FREE_EDIT_PRODUCT);
  form.append('clientTaskId', input.clientTaskId);
  form.append('input', JSON.stringify({ model_key: input.modelKey, prompt: input.prompt, output_dir: input.outputDir }));
  form.append('image', filePart(input.image), fileNameOfPath(input.image.path));
  if (input.mask) form.append('referenceImage', filePart(input.mask), fileNameOfPath(input.mask.path));
  return form;
}
