// The New, Batch and Settings views against the application in serve mode, the development cloud
// and scripted dialogs.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, beforeEach, test } from 'node:test';
import { invoke, waitUntil, withAppForFile } from './harness.mjs';
import { solidPng } from './png.mjs';

const folder = mkdtempSync(join(tmpdir(), 'qv-views-'));
// Each call of a dialog kind takes the next answer, counted over the whole run of the application.
const answers = { openFiles: [], pickFolder: [] };
const queueDialog = (kind, answer) => {
  answers[kind].push(answer);
  run.app.setDialogScript(answers);
};

// No local engine is installed; cloud tasks run their steps in Debian's Python, against the
// development cloud.
const run = withAppForFile({ runtime: 'missing', dialogScript: answers, env: { QUORVIN_PYTHON: '/usr/bin/python3' } });

after(() => rmSync(folder, { recursive: true, force: true }));

beforeEach(async () => {
  await run.cloud.control('POST', 'reset');
});

function imageFile(name, colour = [200, 40, 40]) {
  const path = join(folder, name);
  writeFileSync(path, solidPng(8, 6, colour));
  return path;
}

// A page whose backend commands are recorded; `fail` and `answer` replace chosen commands' replies.
async function openPage({ locale = 'zh-CN', storage = {}, fail = {}, answer = {} } = {}) {
  const commands = [];
  const { context, page } = await run.openPage({
    locale,
    async beforeLoad(context) {
      await context.route('**/__shell/invoke', async (route) => {
        const call = JSON.parse(route.request().postData() ?? '{}');
        if (call.cmd) commands.push(call);
        const reply = call.cmd in fail ? { err: fail[call.cmd] } : call.cmd in answer ? { ok: answer[call.cmd] } : null;
        if (reply) await route.fulfill({ contentType: 'application/json', body: JSON.stringify(reply) });
        else await route.continue();
      });
      await context.addInitScript((entries) => {
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
      }, storage);
    },
  });
  const names = () => commands.map((call) => call.cmd);
  return { context, page, commands, names };
}

const openSection = (page, name) => page.locator('nav').getByRole('button', { name }).click();

async function signIn(page, name = '云端用户') {
  await page.getByRole('button', { name: '浏览器登录' }).click();
  await page.getByRole('button', { name: '等待浏览器确认…' }).waitFor();
  await waitUntil(async () => (await run.cloud.requests()).some((r) => r.path === '/auth/client-login/sessions'), 'a sign-in session exists');
  await run.cloud.control('POST', 'sign-in', { action: 'confirm', name });
  await page.getByText(name).waitFor({ timeout: 20_000 });
}

const listTasks = (page) => invoke(page, 'list_translation_tasks', { limit: 100 });
// The tasks' names, states and errors, for a failure message.
const taskStates = async (page) => JSON.stringify((await listTasks(page)).map((task) => [task.fileName, task.status, task.errorMessage]));

test('local tab: a picked image becomes one task and its task page opens', async () => {
  const first = imageFile('local-a.png');
  const second = imageFile('local-b.png', [10, 90, 200]);
  queueDialog('openFiles', [first, second]);
  // The local engine is not installed on the test machine; creating the task is what is checked here.
  const { context, page, commands } = await openPage({ answer: { is_translation_runtime_ready: true } });
  await page.getByText('点击选择图片开始翻译').click();
  await page.waitForURL(/\/task\/[0-9a-f-]{36}$/);
  const created = commands.filter((call) => call.cmd === 'create_translation_task_from_path');
  assert.equal(created.length, 1);
  assert.deepEqual(created[0].args, { request: { filePath: first, sourceLang: 'zh', targetLang: 'en' } });
  const taskId = page.url().split('/task/')[1];
  assert.ok((await listTasks(page)).some((task) => task.id === taskId && task.engineMode === 'local'));
  await context.close();
});

test('local tab: a file the backend cannot read shows the file-access message and creates nothing', async () => {
  const missing = join(folder, 'gone.png');
  queueDialog('openFiles', [missing]);
  const { context, page, names } = await openPage({ answer: { is_translation_runtime_ready: true } });
  await page.getByText('点击选择图片开始翻译').click();
  const banner = page.getByRole('alert');
  await banner.waitFor();
  assert.match(await banner.innerText(), /gone\.png/);
  assert.ok(!names().includes('create_translation_task_from_path'));
  await context.close();
});

test('cloud tab: the catalogue carries x-locale, and three covered images become three completed cloud tasks', async () => {
  const { context, page, commands } = await openPage({ storage: { 'quorvin.translation.createEngineTab': 'cloud' } });
  await page.getByText('每张约消耗 2 积分').waitFor();
  const catalogue = (await run.cloud.requests()).find((r) => r.path === '/products/catalog');
  assert.equal(catalogue.headers.find(([name]) => name.toLowerCase() === 'x-locale')?.[1], 'zh-CN');
  await signIn(page);
  const paths = ['c1.png', 'c2.png', 'c3.png'].map((name, i) => imageFile(name, [i * 80, 100, 50]));
  await page.locator('input[type=file]').setInputFiles(paths);
  await page.getByText('3 张共约 6 积分（每张 2）').waitFor();
  await page.getByRole('button', { name: '创建云端任务' }).click();
  await page.waitForURL(/section=tasks/);
  // One image per command, so a failure says exactly which images were queued.
  const sent = commands.filter((call) => call.cmd === 'create_cloud_translation_tasks');
  assert.deepEqual(sent.map((call) => call.args.request.items.map((item) => item.fileName)), [['c1.png'], ['c2.png'], ['c3.png']]);
  const items = sent[0].args.request.items;
  assert.equal(sent[0].args.request.saveMode, undefined);
  assert.deepEqual(Object.keys(items[0]), ['fileName', 'sourceLang', 'targetLang', 'modelKey', 'ignoreProduct', 'accessToken', 'imageBytes']);
  assert.equal(items[0].modelKey, 'doubao-seedream-5.0-lite');
  const done = await waitUntil(async () => {
    const tasks = (await listTasks(page)).filter((task) => task.engineMode === 'cloud' && ['c1.png', 'c2.png', 'c3.png'].includes(task.fileName));
    return tasks.length === 3 && tasks.every((task) => task.status === 'completed') && tasks;
  }, 'three cloud tasks completed', { seen: () => taskStates(page) });
  assert.equal(done.length, 3);
  await context.close();
});

test('cloud tab: a price above the balance shows both numbers and sends no command', async () => {
  await run.cloud.control('POST', 'state', { debit: { cost: 1, skipped: false, balance: 5 } });
  const { context, page, names } = await openPage({ storage: { 'quorvin.translation.createEngineTab': 'cloud' } });
  await signIn(page);
  await page.getByText('积分 5').waitFor();
  await page.locator('input[type=file]').setInputFiles(['p1.png', 'p2.png', 'p3.png'].map((name) => imageFile(name)));
  await page.getByText('3 张共约 6 积分（每张 2）').waitFor();
  await page.getByRole('button', { name: '创建云端任务' }).click();
  await page.getByText('积分不足（需要 6，当前 5）').waitFor();
  assert.ok(!names().includes('create_cloud_translation_tasks'));
  await context.close();
});

test('a feature flag set off hides the engine switch and shows the local tab', async () => {
  await run.cloud.control('POST', 'state', { feature_flags: { TRANSLATE_SHOW_ENGINE_TAB_SWITCH: 'false', TRANSLATE_SHOW_IMAGE_AI_EDIT: 'true' } });
  const { context, page } = await openPage({ storage: { 'quorvin.translation.createEngineTab': 'cloud' } });
  await page.getByText('点击选择图片开始翻译').waitFor();
  await waitUntil(async () => (await run.cloud.requests()).some((r) => r.path === '/products/runtime-env-configs'), 'the flags were asked for');
  await page.waitForTimeout(500);
  assert.equal(await page.getByRole('radio', { name: /云端 AI 高质量/ }).count(), 0);
  assert.equal(await page.getByRole('button', { name: '创建云端任务' }).count(), 0);
  assert.equal(await page.evaluate(() => localStorage.getItem('quorvin.translation.createEngineTab')), 'cloud');
  await context.close();
});

test('batch: a chosen folder is required, and the translated files appear in it', async () => {
  const out = join(folder, 'batch-out');
  mkdirSync(out);
  const files = ['b1.png', 'b2.png'].map((name) => imageFile(name));
  const { context, page, commands } = await openPage({ storage: { 'quorvin.translation.batchEngineTab': 'cloud' } });
  await openSection(page, '批量');
  await signIn(page);
  await page.getByLabel('自动导出保存位置').selectOption('custom_dir');
  queueDialog('openFiles', files);
  await page.getByRole('button', { name: '添加图片' }).click();
  await page.getByText('已选文件（2）').waitFor();
  await page.getByRole('button', { name: '创建云端任务' }).click();
  await page.getByText('请选择保存目录').waitFor();
  assert.ok(!commands.some((call) => call.cmd === 'create_cloud_translation_tasks'));

  queueDialog('pickFolder', out);
  await page.getByRole('button', { name: '选择目录' }).click();
  await page.getByText(out).waitFor();
  assert.equal(await page.evaluate(() => localStorage.getItem('quorvin.translation.batchOutputDir')), out);
  await page.getByRole('button', { name: '创建云端任务' }).click();
  await page.waitForURL(/section=tasks/);
  const requests = commands.filter((call) => call.cmd === 'create_cloud_translation_tasks').map((call) => call.args.request);
  assert.ok(requests.every((request) => request.saveMode === 'custom_dir' && request.outputDir === out));
  assert.deepEqual(requests.flatMap((request) => request.items.map((item) => item.filePath)), files);
  await waitUntil(() => readdirSync(out).length === 2, 'two files were exported', { seen: () => taskStates(page) });
  await context.close();
});

test('batch: the local tab refuses a custom folder mode without a folder', async () => {
  queueDialog('openFiles', [imageFile('l1.png')]);
  const { context, page, names } = await openPage({ storage: { 'quorvin.translation.batchSaveMode': 'custom_dir' } });
  await openSection(page, '批量');
  await page.getByText('尚未选择目录').waitFor();
  await page.getByRole('button', { name: '添加图片' }).click();
  await page.getByText('已选文件（1）').waitFor();
  await page.getByRole('button', { name: '开始批量翻译' }).click();
  await page.getByText('请选择保存目录').waitFor();
  assert.ok(!names().includes('create_batch_translation_tasks'));
  await context.close();
});

test('batch: a cloud batch with one unreadable file queues the readable one and keeps the other, named', async () => {
  const readable = imageFile('r1.png');
  const missing = join(folder, 'missing-batch.png');
  const { context, page, commands } = await openPage({ storage: { 'quorvin.translation.batchEngineTab': 'cloud', 'quorvin.translation.batchSaveMode': 'same_dir' } });
  await openSection(page, '批量');
  await signIn(page);
  const before = (await listTasks(page)).length;
  queueDialog('openFiles', [readable, missing]);
  await page.getByRole('button', { name: '添加图片' }).click();
  await page.getByText('已选文件（2）').waitFor();
  await page.getByRole('button', { name: '创建云端任务' }).click();
  const banner = page.getByRole('alert');
  await banner.waitFor();
  assert.match(await banner.innerText(), /missing-batch\.png/);
  await page.getByText('已选文件（1）').waitFor();
  const sent = commands.filter((call) => call.cmd === 'create_cloud_translation_tasks');
  assert.deepEqual(sent.flatMap((call) => call.args.request.items.map((item) => item.filePath)), [readable]);
  assert.equal((await listTasks(page)).length, before + 1);
  await context.close();
});

test('settings: concurrency is clamped to 20, and DeepL Free with a key shows its badge in the New view', async () => {
  const { context, page, commands } = await openPage();
  await openSection(page, '设置');
  const save = page.getByRole('button', { name: '保存设置' });
  await save.waitFor();
  assert.ok(await save.isDisabled());
  await page.locator('#max-concurrent').fill('25');
  assert.equal(await page.locator('#max-concurrent').inputValue(), '20');
  await page.getByLabel('使用 DeepL Free API').check();
  await page.locator('#deepl-free-api-key').fill('secret-key:fx');
  await page.getByLabel('使用 DeepL Pro API').check();
  assert.equal(await page.getByLabel('使用 DeepL Free API').isChecked(), false);
  await page.getByLabel('使用 DeepL Free API').check();
  await save.click();
  await page.getByText('设置已保存').waitFor();
  const sent = commands.find((call) => call.cmd === 'set_app_config').args.config;
  assert.equal(sent.maxConcurrentTasks, 20);
  assert.equal(sent.deeplMode, 'free');
  assert.equal(sent.deeplFreeApiKey, 'secret-key:fx');
  const stored = await invoke(page, 'get_app_config');
  assert.equal(stored.maxConcurrentTasks, 20);

  await openSection(page, '新建');
  await page.getByText('DeepL', { exact: true }).first().waitFor();
  assert.equal(await page.getByText('Google', { exact: true }).count(), 0);
  await context.close();
});

test('settings: a failed load keeps Save disabled and the stored keys unchanged', async () => {
  const { context: first, page: setup } = await openPage();
  const stored = await setup.evaluate(async () => {
    const shell = window.__QUORVIN_SHELL__;
    const config = await shell.invoke('get_app_config');
    return shell.invoke('set_app_config', { config: { ...config, deeplMode: 'pro', deeplProApiKey: 'kept-pro-key', googleTranslateEnabled: true, googleTranslateApiKey: 'kept-google-key' } });
  });
  await first.close();

  const { context, page, names } = await openPage({ fail: { get_app_config: 'database is locked' } });
  await openSection(page, '设置');
  await page.getByText('加载设置失败').waitFor();
  const save = page.getByRole('button', { name: '保存设置' });
  assert.ok(await save.isDisabled());
  assert.ok(await page.locator('#deepl-free-api-key').isDisabled());
  assert.ok(!names().includes('set_app_config'));
  await context.close();
  const { context: check, page: checkPage } = await openPage();
  assert.deepEqual(await invoke(checkPage, 'get_app_config'), stored);
  await check.close();
});

test('the three views read in English', async () => {
  const { context, page } = await openPage({ locale: 'en', storage: { 'quorvin-translate-language': 'en' } });
  await page.getByRole('radio', { name: /Local/ }).waitFor();
  await openSection(page, 'Batch');
  await page.getByRole('button', { name: 'Add images' }).waitFor();
  await openSection(page, 'Settings');
  await page.getByRole('button', { name: 'Save settings' }).waitFor();
  await context.close();
});
