// The properties panel, the image-edit dialog and the cloud AI edit, used as a person uses them.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { invoke, withAppForFile } from './harness.mjs';

let project;
const env = withAppForFile({
  projects: ['props.png'],
  prepare: ({ projects }) => {
    [project] = projects;
  },
});

const openEditor = () => env.openEditor(project.id, { viewport: { width: 1500, height: 950 } });

async function saveAndRead(page) {
  const before = readFileSync(project.projectJsonPath, 'utf8');
  await page.getByRole('button', { name: '保存', exact: true }).click();
  await page.getByRole('menuitem', { name: '保存项目' }).click();
  const end = Date.now() + 30_000;
  while (readFileSync(project.projectJsonPath, 'utf8') === before && Date.now() < end) await page.waitForTimeout(200);
  return JSON.parse(readFileSync(project.projectJsonPath, 'utf8'));
}

const panel = (page) => page.getByRole('complementary', { name: '元素' });
const layerRow = (page, name) => page.getByRole('complementary', { name: '图层' }).getByRole('listitem').filter({ hasText: name });

// Undo restores the page and clears the selection; the element is chosen again from the layers.
async function undoAndSelect(page, name) {
  await page.getByRole('button', { name: '撤销' }).click();
  await layerRow(page, name).getByText(name).click();
}

async function commitNumber(field, value) {
  await field.fill(String(value));
  await field.press('Enter');
}

async function closePopover(page) {
  await page.getByRole('heading', { name: '元素' }).click();
}

test('fill, opacity, corners and canvas alignment save in their stored forms, one undo step each', async () => {
  const page = await openEditor();
  const doc = page.getByRole('complementary', { name: '文档' });
  await commitNumber(doc.getByRole('spinbutton', { name: '宽度' }), 1080);
  await page.waitForFunction(() => document.querySelector('aside[aria-label="文档"] input[aria-label="宽度"]')?.value === '1080');

  await page.getByRole('button', { name: '形状', exact: true }).click();
  await page.getByRole('button', { name: '矩形' }).click();
  await page.getByRole('button', { name: '图层', exact: true }).click();
  await layerRow(page, '矩形').getByText('矩形').click();
  const props = panel(page);
  const fill = props.getByRole('button', { name: '填充' });
  assert.equal((await fill.textContent()).trim(), '#3b82f6');

  await fill.click();
  await page.getByRole('radio', { name: '渐变' }).click();
  await closePopover(page);
  let rect = (await saveAndRead(page)).canvas.children.find((c) => c.tag === 'Rect');
  assert.deepEqual(rect.fill, { type: 'linear', rotation: 90, stops: [{ offset: 0, color: '#3b82f6' }, { offset: 1, color: '#8b5cf6' }] });
  await undoAndSelect(page, '矩形');
  assert.equal((await props.getByRole('button', { name: '填充' }).textContent()).trim(), '#3b82f6', 'one undo step restores the colour');

  await props.getByRole('button', { name: '填充' }).click();
  await page.getByTestId('colour-popover').getByRole('slider', { name: '透明度' }).fill('0');
  await closePopover(page);
  assert.equal((await props.getByRole('button', { name: '填充' }).textContent()).trim(), 'transparent');

  await props.getByRole('button', { name: '分别设置圆角' }).click();
  await commitNumber(props.getByRole('spinbutton', { name: '左上' }), 4);
  await commitNumber(props.getByRole('spinbutton', { name: '右下' }), 4);

  await commitNumber(props.getByRole('spinbutton', { name: '宽度' }), 100);
  await props.getByRole('button', { name: '水平居中' }).click();
  await page.waitForFunction(() => document.querySelector('aside[aria-label="元素"] input[aria-label="X"]')?.value === '490');

  rect = (await saveAndRead(page)).canvas.children.find((c) => c.tag === 'Rect');
  assert.equal(rect.fill, 'transparent');
  assert.deepEqual(rect.cornerRadius, [4, 0, 4, 0]);
  assert.equal(rect.width, 100);
  assert.equal(rect.x, 490);

  // Each change was one step: undo takes back the alignment only, then the width only.
  const x = props.getByRole('spinbutton', { name: 'X' });
  const width = props.getByRole('spinbutton', { name: '宽度' });
  await undoAndSelect(page, '矩形');
  assert.notEqual(await x.inputValue(), '490');
  assert.equal(await width.inputValue(), '100');
  await undoAndSelect(page, '矩形');
  assert.notEqual(await width.inputValue(), '100');
  assert.equal((await props.getByRole('button', { name: '填充' }).textContent()).trim(), 'transparent');
  await page.close();
});

function pixel(file, x, y) {
  return execFileSync('/usr/bin/python3', ['-c', 'import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert("RGB"); print("#%02x%02x%02x" % im.getpixel((int(sys.argv[2]), int(sys.argv[3]))))', file, String(x), String(y)]).toString().trim();
}

function imageSize(file) {
  return execFileSync('/usr/bin/python3', ['-c', 'import sys; from PIL import Image; print(*Image.open(sys.argv[1]).size)', file]).toString().trim();
}

async function openImageEdit(page) {
  await page.getByRole('button', { name: '图层', exact: true }).click();
  await layerRow(page, project.name).getByText(project.name, { exact: true }).click();
  await panel(page).getByRole('button', { name: '编辑图片' }).click();
  const dialog = page.getByRole('dialog', { name: '编辑图片' });
  await dialog.getByTestId('image-edit-canvas').waitFor();
  return dialog;
}

test('erasing sends a LaMa mask to the real inpainting service; undo restores; confirm adds the layer above', async () => {
  const end = Date.now() + 240_000;
  const page = await openEditor();
  while (!(await invoke(page, 'get_engine_warmup_status')).inpaintReady) {
    assert.ok(Date.now() < end, 'the inpainting service became ready');
    await page.waitForTimeout(1000);
  }
  const dialog = await openImageEdit(page);
  const canvas = dialog.getByTestId('image-edit-canvas');
  const box = await canvas.boundingBox();
  const source = join(project.workDir, 'inpainted.png');
  const [w, h] = imageSize(source).split(' ').map(Number);
  // A stroke across the middle of the page.
  await page.mouse.move(box.x + box.width * 0.2, box.y + box.height * 0.5);
  await page.mouse.down();
  for (let i = 1; i <= 10; i++) await page.mouse.move(box.x + box.width * (0.2 + i * 0.06), box.y + box.height * 0.5);
  await page.mouse.up();
  await dialog.getByRole('button', { name: '恢复原图' }).waitFor();
  await dialog.getByTestId('image-edit-busy').waitFor({ state: 'detached' });
  assert.equal(await dialog.getByRole('alert').count(), 0, await dialog.getByRole('alert').allTextContents().then(String));

  const tmp = join(project.workDir, 'tmp');
  const masks = readdirSync(tmp).filter((f) => /^edit_mask_\d+\.jpg$/.test(f));
  const results = readdirSync(tmp).filter((f) => /^inpaint_\d+\.png$/.test(f));
  assert.equal(masks.length, 1);
  assert.equal(results.length, 1);
  const mask = join(tmp, masks[0]);
  assert.equal(imageSize(mask), '512 512');
  assert.equal(pixel(mask, 256, 256), '#ffffff');
  assert.equal(pixel(mask, 256, 40), '#000000');
  assert.equal(imageSize(join(tmp, results[0])), `${w} ${h}`);

  await dialog.getByRole('button', { name: '撤销' }).click();
  await dialog.getByRole('button', { name: '恢复原图' }).waitFor({ state: 'detached' });
  assert.equal(await dialog.getByRole('button', { name: '确定' }).isDisabled(), true);

  await canvas.click({ position: { x: box.width * 0.5, y: box.height * 0.5 } });
  await dialog.getByRole('button', { name: '恢复原图' }).waitFor();
  await dialog.getByTestId('image-edit-busy').waitFor({ state: 'detached' });
  await dialog.getByRole('button', { name: '确定' }).click();
  await dialog.waitFor({ state: 'detached' });
  const doc = await saveAndRead(page);
  const names = doc.canvas.children.map((c) => c.name);
  const at = names.indexOf(project.name);
  assert.equal(names[at + 1], `${project.name} (编辑)`);
  const edited = doc.canvas.children[at + 1];
  assert.match(edited.url, /\/tmp\/inpaint_\d+\.png$/);
  await page.close();
});

test('the eyedropper picks the hex colour of the pixel under it', async () => {
  const page = await openEditor();
  const dialog = await openImageEdit(page);
  await dialog.getByRole('radio', { name: '颜色画笔' }).click();
  await dialog.getByRole('button', { name: '取色器' }).click();
  await dialog.getByText('点击左侧图片任意区域取色').first().waitFor();
  const canvas = dialog.getByTestId('image-edit-canvas');
  const box = await canvas.boundingBox();
  const source = join(project.workDir, 'inpainted.png');
  const [w, h] = imageSize(source).split(' ').map(Number);
  const at = { x: Math.round(box.width * 0.3), y: Math.round(box.height * 0.4) };
  await canvas.click({ position: at });
  const expected = pixel(source, Math.floor((at.x / box.width) * w), Math.floor((at.y / box.height) * h));
  assert.equal(await dialog.getByLabel('画笔颜色').inputValue(), expected);
  assert.equal(await dialog.getByRole('button', { name: '取色器' }).getAttribute('aria-pressed'), 'false');
  await page.close();
});

async function signIn(page, ai) {
  await ai.getByRole('button', { name: '浏览器登录' }).click();
  // The confirm control answers the latest session: wait until the page has opened its own.
  await ai.getByRole('button', { name: '等待浏览器确认…' }).waitFor();
  await page.waitForTimeout(1000);
  const end = Date.now() + 15_000;
  for (;;) {
    const reply = await fetch(`${env.cloud.url}/__control/sign-in`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ action: 'confirm', name: 'Ann' }) });
    if (reply.ok) break;
    assert.ok(Date.now() < end, 'a sign-in session was opened');
    await page.waitForTimeout(300);
  }
  await ai.getByRole('button', { name: /浏览器登录|等待浏览器确认/ }).waitFor({ state: 'detached', timeout: 30_000 });
}

const editForms = async () => (await (await fetch(`${env.cloud.url}/__control/task-forms`)).json()).filter((f) => f.productType === 'cloud.image_free_edit');
const cloudCalls = async (path) => (await env.cloud.requests()).filter((r) => r.path === path);

async function paintDot(dialog) {
  await dialog.getByRole('radio', { name: '颜色画笔' }).click();
  const canvas = dialog.getByTestId('image-edit-canvas');
  const box = await canvas.boundingBox();
  await canvas.click({ position: { x: box.width * 0.5, y: box.height * 0.3 } });
}

test('AI edit: refusals before any request, the form with its mask, one refund on failure and none when waived', async () => {
  await env.cloud.setState({ debit: { cost: 1, skipped: false, balance: 2 } });
  let page = await openEditor();
  let dialog = await openImageEdit(page);
  let ai = dialog.getByRole('region', { name: 'AI 编辑' });
  await signIn(page, ai);
  const debitsBefore = (await cloudCalls('/points/cloud-task/debit')).length;
  const tasksBefore = (await cloudCalls('/tasks/multipart')).length;
  await ai.getByRole('button', { name: 'AI 编辑' }).click();
  await dialog.getByRole('alert').filter({ hasText: '请输入编辑描述' }).waitFor();
  await ai.getByRole('textbox').fill('去掉文字');
  await ai.getByRole('button', { name: 'AI 编辑' }).click();
  await dialog.getByRole('alert').filter({ hasText: /积分不足（需要 \d+，当前 2）/ }).waitFor();
  assert.equal((await cloudCalls('/points/cloud-task/debit')).length, debitsBefore, 'nothing was charged');
  assert.equal((await cloudCalls('/tasks/multipart')).length, tasksBefore, 'no task was sent');
  await page.close();

  // Enough points now, and a task that fails: one refund with the run's client task id.
  await env.cloud.setState({ debit: { cost: 1, skipped: false, balance: 100 }, task_plan: { statuses: [], final: 'failed', errorMessage: '模型拒绝了请求', pollAfterMs: 100 } });
  page = await openEditor();
  dialog = await openImageEdit(page);
  ai = dialog.getByRole('region', { name: 'AI 编辑' });
  await signIn(page, ai);
  await paintDot(dialog);
  await ai.getByRole('textbox').fill('去掉文字');
  await ai.getByRole('button', { name: 'AI 编辑' }).click();
  await dialog.getByRole('alert').filter({ hasText: '模型拒绝了请求' }).waitFor({ timeout: 30_000 });
  const forms = await editForms();
  assert.equal(forms.length, 1);
  assert.deepEqual(forms[0].parts, ['productType', 'clientTaskId', 'input', 'image', 'referenceImage']);
  assert.equal(forms[0].files.referenceImage.contentType, 'image/jpeg');
  assert.match(forms[0].files.referenceImage.fileName, /^edit_mask_\d+\.jpg$/);
  const refunds = await cloudCalls('/points/cloud-task/refund');
  assert.equal(refunds.length, 1);
  assert.equal(JSON.parse(refunds[0].body).clientTaskId, forms[0].clientTaskId);

  // A waived charge is owed nothing back.
  await env.cloud.setState({ debit: { cost: 0, skipped: true, balance: 100 } });
  await ai.getByRole('button', { name: 'AI 编辑' }).click();
  await dialog.getByTestId('image-edit-busy').waitFor({ state: 'detached', timeout: 30_000 });
  assert.equal((await editForms()).length, 2, 'the second run reached the service');
  assert.equal((await cloudCalls('/points/cloud-task/refund')).length, 1, 'no refund for a waived charge');
  await page.close();
});
