import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { refundOwed, runCloudImageEdit, type CloudImageEditInput } from './aiEdit';
import { buildEditForm, composeEditPrompt, fileNameOfPath, imageContentType } from './aiEditForm';
import { editPollDelay, pickResultUrl } from './aiEditPolling';
import { fakeCloud, fakePage, type FakeShell, type Reply } from './testing/fakeBrowser';

const NOTE =
  '【图片说明】第一张图为待编辑的原图；第二张图为 mask 遮罩图（白色区域表示需要修改的区域，黑色区域表示保留不变的区域）。\n' +
  '请仅对 mask 白色覆盖区域进行编辑，第一张图其余部分必须完全保持不变。';

describe('edit rules', () => {
  it.each([
    [{ cost: 0, skipped: true }, false],
    [{ cost: -1, skipped: true }, false],
    [{ skipped: true }, false],
    [{ cost: 5, skipped: true }, true],
    [{ cost: 0, skipped: false }, true],
    [{ cost: 3 }, true],
    [{}, true],
  ])('charge %j owes a refund on failure: %s', (charge, owed) => {
    expect(refundOwed(charge)).toBe(owed);
  });

  it.each([
    [500, 1_500],
    [10_000, 10_000],
    [undefined, 3_000],
    [0, 1_500],
    ['9000', 3_000],
  ])('pollAfterMs %j waits %d ms', (pollAfterMs, delay) => {
    expect(editPollDelay(pollAfterMs)).toBe(delay);
  });

  it.each([
    ['an image artifact first', { artifacts: [{ kind: 'mask', url: 'https://a/m' }, { kind: 'image', url: 'https://a/i' }], primaryAsset: { url: 'https://p' } }, 'https://a/i'],
    ['then any artifact', { artifacts: [{ kind: 'image', url: 'ftp://a/i' }, { kind: 'mask', url: 'http://a/m' }] }, 'http://a/m'],
    ['then the primary asset', { artifacts: [], primaryAsset: { url: ' https://p ' }, assets: [{ url: 'https://x' }] }, 'https://p'],
    ['then the first asset that counts', { assets: [{ url: 42 }, { url: 'file:///x' }, { url: 'HTTPS://ok' }] }, 'HTTPS://ok'],
    ['a trimmed artifact address', { artifacts: [{ kind: 'image', url: '  https://a/i  ' }] }, 'https://a/i'],
    ['nothing that counts', { artifacts: [{ kind: 'image', url: 'data:image/png;base64,' }], assets: [] }, null],
    ['no output', null, null],
  ])('%s', (_name, output, url) => {
    expect(pickResultUrl(output as never)).toBe(url);
  });

  it.each([
    ['  make it blue ', false, 'make it blue'],
    ['make it blue', true, 'make it blue\n\n' + NOTE],
    ['   ', true, NOTE],
  ])('prompt %j with mask %s', (prompt, withMask, composed) => {
    expect(composeEditPrompt(prompt, withMask)).toBe(composed);
  });

  it.each([
    ['C:\\work\\PAGE.JPEG', 'image/jpeg', 'PAGE.JPEG'],
    ['/w/tmp/mask.jpg', 'image/jpeg', 'mask.jpg'],
    ['/w/a.WebP', 'image/webp', 'a.WebP'],
    ['/w/a.bmp', 'image/png', 'a.bmp'],
    ['noext', 'image/png', 'noext'],
  ])('%s is sent as %s named %s', (path, type, name) => {
    expect(imageContentType(path)).toBe(type);
    expect(fileNameOfPath(path)).toBe(name);
  });

  it('puts the form parts in the service order, the mask last and only when given', async () => {
    const image = { path: '/w/page.png', bytes: new Uint8Array([1, 2]) };
    const base = { clientTaskId: 'id-1', modelKey: 'gpt-image-2', prompt: 'p', outputDir: '/w' };
    expect([...buildEditForm({ ...base, image }).keys()]).toEqual(['productType', 'clientTaskId', 'input', 'image']);
    const form = buildEditForm({ ...base, image, mask: { path: '/w/tmp/mask.jpg', bytes: new Uint8Array([3]) } });
    expect([...form.keys()]).toEqual(['productType', 'clientTaskId', 'input', 'image', 'referenceImage']);
    expect(form.get('productType')).toBe('cloud.image_free_edit');
    expect(form.get('input')).toBe('{"model_key":"gpt-image-2","prompt":"p","output_dir":"/w"}');
    const mask = form.get('referenceImage') as File;
    expect([mask.name, mask.type, [...new Uint8Array(await mask.arrayBuffer())]]).toEqual(['mask.jpg', 'image/jpeg', [3]]);
  });
});

describe('a cloud AI edit run', () => {
  let shell: FakeShell;
  const input: CloudImageEditInput = {
    accessToken: 'qvat.a.b',
    modelKey: 'gpt-image-2',
    userPrompt: 'remove the logo',
    imagePath: '/w/page.png',
    outputDir: '/w',
    outputPath: '/w/tmp/free_edit_1.png',
  };
  const running = { json: { id: 'task/1', status: 'running', pollAfterMs: 1_000 } };
  const success = { json: { id: 'task/1', status: 'success', output: { assets: [{ url: 'https://files/r.png' }] } } };
  const loadsImage = (loads: boolean) =>
    vi.stubGlobal(
      'Image',
      class {
        onload = () => undefined;
        onerror = () => undefined;
        set src(_url: string) {
          setTimeout(() => (loads ? this.onload() : this.onerror()), 0);
        }
      },
    );

  beforeEach(() => {
    vi.useFakeTimers();
    shell = fakePage({
      invoke: vi.fn(async (cmd: string) => (cmd === 'read_security_scoped_file' ? [137, 80] : null)),
    }).shell!;
    loadsImage(true);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  const run = async (routes: Record<string, Reply[]>, overrides: Partial<CloudImageEditInput> = {}) => {
    const cloud = fakeCloud(routes);
    const result = runCloudImageEdit({ ...input, ...overrides }).then(
      (path) => ({ path, error: null }),
      (error: Error) => ({ path: null, error: error.message }),
    );
    await vi.advanceTimersByTimeAsync(2_000_000);
    const refunds = cloud.sent('POST', '/points/cloud-task/refund').map((r) => JSON.parse(String(r.body)).clientTaskId);
    const debit = JSON.parse(String(cloud.sent('POST', '/points/cloud-task/debit')[0]?.body ?? 'null'));
    return { ...(await result), cloud, refunds, debit };
  };

  it('charges, uploads, polls, downloads and answers the output path', async () => {
    const outcome = await run({
      'POST /points/cloud-task/debit': [{ json: { cost: 12, skipped: false } }],
      'POST /tasks/multipart': [{ json: { id: 'task/1', status: 'queued' } }],
      'GET /tasks/*': [running, success],
    });
    expect(outcome).toMatchObject({ path: input.outputPath, error: null, refunds: [] });
    expect(Object.keys(outcome.debit)).toEqual(['clientTaskId', 'productType', 'modelKey']);
    expect(outcome.debit).toMatchObject({ productType: 'cloud.image_free_edit', modelKey: 'gpt-image-2' });
    const debitHeaders = outcome.cloud.sent('POST', '/points/cloud-task/debit')[0].headers;
    expect(debitHeaders).toEqual({ Authorization: 'Bearer qvat.a.b', 'Content-Type': 'application/json' });
    const created = outcome.cloud.sent('POST', '/tasks/multipart')[0];
    expect(created.headers).toEqual({ Authorization: 'Bearer qvat.a.b' });
    expect((created.body as FormData).get('clientTaskId')).toBe(outcome.debit.clientTaskId);
    expect(JSON.parse(String((created.body as FormData).get('input'))).prompt).toBe('remove the logo');
    expect(outcome.cloud.sent('GET', '/tasks/task%2F1')).toHaveLength(2);
    expect(shell.invoke).toHaveBeenCalledWith('download_url_to_local', { url: 'https://files/r.png', destination: input.outputPath });
  });

  it('a waived charge at no cost is not refunded when the task fails', async () => {
    const outcome = await run({
      'POST /points/cloud-task/debit': [{ json: { cost: 0, skipped: true } }],
      'POST /tasks/multipart': [{ json: { id: 't' } }],
      'GET /tasks/*': [{ json: { status: 'failed', errorMessage: '模型拒绝了请求' } }],
    });
    expect(outcome).toMatchObject({ error: '模型拒绝了请求', refunds: [] });
  });

  it.each([
    ['a failed task creation, even for a skipped charge with a cost', { cost: 5, skipped: true }, { 'POST /tasks/multipart': [{ status: 500, body: '' }] }, '创建云端任务失败 (500)'],
    ['a cancelled task without a message', { cost: 5 }, { 'GET /tasks/*': [{ json: { status: 'canceled' } }] }, '云端 AI 编辑失败'],
    ['a failed poll, not retried', { cost: 5 }, { 'GET /tasks/*': [{ status: 503, body: '' }] }, '云端请求失败 (503)'],
    ['an answer that is not JSON', { cost: 5 }, { 'GET /tasks/*': [{ body: '<html>' }] }, 'JSON'],
    ['a success without a URL for over 2 minutes', { cost: 5 }, { 'GET /tasks/*': [{ json: { status: 'success', output: { artifacts: [] }, pollAfterMs: 30_000 } }] }, '云端任务已成功但未返回图片'],
    ['a task still running after 30 minutes', { cost: 5 }, { 'GET /tasks/*': [{ json: { status: 'running', pollAfterMs: 60_000 } }] }, '云端任务超时'],
  ])('refunds once with the same client task id after %s', async (_name, charge, routes, message) => {
    const outcome = await run({
      'POST /points/cloud-task/debit': [{ json: charge }],
      'POST /tasks/multipart': [{ json: { id: 't' } }],
      'GET /tasks/*': [success],
      ...routes,
    });
    expect(outcome.error).toContain(message);
    expect(outcome.refunds).toEqual([outcome.debit.clientTaskId]);
  });

  it.each([
    ['a download error', async () => Promise.reject('写入失败'), true, '写入失败'],
    ['a blank download error', async () => Promise.reject(''), true, '下载结果失败: https://files/r.png'],
    ['a file that does not load as an image', async () => null, false, '下载的图片无法加载，请重试'],
  ])('refunds after %s', async (_name, download, loads, message) => {
    shell.invoke.mockImplementation(async (cmd: string) => (cmd === 'download_url_to_local' ? download() : [1]));
    loadsImage(loads);
    const outcome = await run({
      'POST /points/cloud-task/debit': [{ json: { cost: 5 } }],
      'POST /tasks/multipart': [{ json: { id: 't' } }],
      'GET /tasks/*': [success],
    });
    expect(outcome.error).toBe(message);
    expect(outcome.refunds).toHaveLength(1);
  });

  it('a refused charge ends the run without a task or a refund', async () => {
    const outcome = await run({ 'POST /points/cloud-task/debit': [{ status: 409, body: '积分余额不足。' }] });
    expect(outcome.error).toBe('积分余额不足。');
    expect(outcome.cloud.requests).toHaveLength(1);
  });

  it('restarts the grace period when the task goes back to running', async () => {
    const emptySuccess = { json: { status: 'success', output: { artifacts: [] }, pollAfterMs: 100_000 } };
    const outcome = await run({
      'POST /points/cloud-task/debit': [{ json: { cost: 5 } }],
      'POST /tasks/multipart': [{ json: { id: 't' } }],
      'GET /tasks/*': [emptySuccess, { json: { status: 'running', pollAfterMs: 100_000 } }, emptySuccess, emptySuccess, success],
    });
    expect(outcome).toMatchObject({ path: input.outputPath, refunds: [] });
  });

  it('sends the mask as the reference image with the note in the prompt', async () => {
    const outcome = await run(
      { 'POST /points/cloud-task/debit': [{ json: { cost: 5 } }], 'POST /tasks/multipart': [{ json: { id: 't' } }], 'GET /tasks/*': [success] },
      { maskPath: '/w/tmp/mask.jpg' },
    );
    const form = outcome.cloud.sent('POST', '/tasks/multipart')[0].body as FormData;
    expect([...form.keys()]).toEqual(['productType', 'clientTaskId', 'input', 'image', 'referenceImage']);
    expect(JSON.parse(String(form.get('input'))).prompt).toBe('remove the logo\n\n' + NOTE);
    expect(shell.invoke).toHaveBeenCalledWith('read_security_scoped_file', { path: '/w/tmp/mask.jpg' });
  });
});
