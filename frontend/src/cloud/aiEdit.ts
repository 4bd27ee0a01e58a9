// One cloud AI image edit: charge, create the task, follow it, download the result, refund on failure.
import { downloadUrlToLocal, readSecurityScopedFile } from '../backend/commands';
import { errorWithTextOr } from '../backend/errors';
import { assetUrl } from '../backend/shell';
import { buildEditForm, composeEditPrompt } from './aiEditForm';
import { pickResultUrl, pollEditTask } from './aiEditPolling';
import { chargeEdit, createEditTask, refundEdit, type EditCharge } from './aiEditRequest';
import { FREE_EDIT_PRODUCT } from './catalog';

export interface CloudImageEditInput {
  accessToken: string;
  modelKey: string;
  userPrompt: string;
  imagePath: string;
  maskPath?: string;
  outputDir: string;
  outputPath: string;
}

// Only a charge the service skipped at no cost is owed nothing back.
export function refundOwed(charge: EditCharge | null): boolean {
  return (typeof charge?.cost === 'number' && charge.cost > 0) || charge?.skipped !== true;
}

// The command's text, as an error object like every other failure of the run.
async function readFile(path: string): Promise<Uint8Array> {
  try {
    return await readSecurityScopedFile(path);
  } catch (error) {
    throw error instanceof Error ? error : new Error(String(error));
  }
}

function loadsAsImage(path: string): Promise<boolean> {
  return new Promise((resolve) => {
    const image = new Image();
    image.onload = () => resolve(true);
    image.onerror = () => resolve(false);
    image.src = assetUrl(path);
  });
}

export async function runCloudImageEdit(input: CloudImageEditInput): Promise<string> {
  const clientTaskId = crypto.randomUUID();
  const maskPath = input.maskPath?.trim() ? input.maskPath : undefined;
  const prompt = composeEditPrompt(input.userPrompt, maskPath !== undefined);
  const token = input.accessToken;

  const charge = await chargeEdit(token, clientTaskId, FREE_EDIT_PRODUCT, input.modelKey).catch(async (error: unknown) => {
    // Only a 2xx answer reaches the parser: the points were taken, and nothing says they were waived.
    if (error instanceof SyntaxError) await refundEdit(token, clientTaskId).catch(() => undefined);
    throw error;
  });
  try {
    const image = { path: input.imagePath, bytes: await readFile(input.imagePath) };
    const mask = maskPath === undefined ? undefined : { path: maskPath, bytes: await readFile(maskPath) };
    const form = buildEditForm({ clientTaskId, modelKey: input.modelKey, prompt, outputDir: input.outputDir, image, mask });
    const task = await createEditTask(token, form);
    const final = await pollEditTask(token, String(task.id ?? ''));
    if (final.status !== 'success') throw new Error(final.errorMessage || '云端 AI 编辑失败');
    const url = pickResultUrl(final.output);
    if (!url) throw new Error('云端任务未返回图片');
    await downloadUrlToLocal(url, input.outputPath).catch((error: unknown) => {
      throw errorWithTextOr(error, `下载结果失败: ${url}`);
    });
    if (!(await loadsAsImage(input.outputPath))) throw new Error('下载的图片无法加载，请重试');
    return input.outputPath;
  } catch (error) {
    if (refundOwed(charge)) await refundEdit(token, clientTaskId).catch(() => undefined);
    throw error;
  }
}
