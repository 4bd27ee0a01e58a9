import assert from 'node:assert/strict';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, beforeEach, test } from 'node:test';
import { chromium } from 'playwright-core';
import { startDevCloud } from './dev_cloud.mjs';
import { startServeMode } from './serve_app.mjs';

const script = join(tmpdir(), `qv-cloud-account-${process.pid}.json`);
let app;
let cloud;
let browser;

before(async () => {
  writeFileSync(script, '{}');
  cloud = await startDevCloud();
  app = await startServeMode({ args: ['--dialog-script', script] });
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
});

after(async () => {
  await browser?.close();
  await app?.stop();
  await cloud?.stop();
  rmSync(script, { force: true });
  rmSync(script + '.log', { force: true });
});

beforeEach(async () => {
  await cloud.control('POST', 'reset');
  rmSync(script + '.log', { force: true });
});

const openedUrls = () => {
  try {
    return readFileSync(script + '.log', 'utf8').trim().split('\n').map((line) => JSON.parse(line)).filter((call) => call.kind === 'openUrl').map((call) => call.url);
  } catch {
    return [];
  }
};

async function waitFor(check) {
  for (let i = 0; i < 100; i += 1) {
    const value = check();
    if (value) return value;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error('gave up waiting');
}

async function openPage() {
  const context = await browser.newContext({ locale: 'zh-CN' });
  await cloud.route(context);
  const page = await context.newPage();
  await page.goto(app.url);
  // The account card sits in the cloud tab of the New view.
  await page.getByRole('radio', { name: '云端 AI 高质量' }).click();
  return { context, page };
}

test('browser sign-in: the address reaches the opener, confirming shows the user and balance, a reload keeps the session', async () => {
  const { context, page } = await openPage();
  await page.getByRole('button', { name: '浏览器登录' }).click();
  await page.getByRole('button', { name: '等待浏览器确认…' }).waitFor();
  const [loginUrl] = await waitFor(() => openedUrls().length === 1 && openedUrls());
  assert.match(loginUrl, /^http:\/\/127\.0\.0\.1:\d+\/client-login\/confirm\?session=/);

  const confirm = await browser.newPage();
  await confirm.goto(loginUrl);
  await confirm.getByLabel('名字').fill('岚舟测试');
  await confirm.getByRole('button', { name: '确认登录' }).click();
  await confirm.getByText('已登录为').waitFor();
  await confirm.close();

  await page.getByText('岚舟测试').waitFor({ timeout: 15_000 });
  await page.getByText('积分 100').waitFor();
  const created = (await cloud.requests()).find((r) => r.method === 'POST' && r.path === '/auth/client-login/sessions');
  assert.deepEqual(Object.keys(JSON.parse(created.body)), ['clientType', 'deviceId', 'clientVersion']);

  const before = (await cloud.requests()).filter((r) => r.path === '/users/me').length;
  await page.reload();
  await page.getByText('岚舟测试').waitFor();
  await page.getByRole('button', { name: '退出登录' }).waitFor();
  const profileReads = (await cloud.requests()).filter((r) => r.path === '/users/me').length - before;
  assert.equal(profileReads, 1);

  await page.getByRole('button', { name: '退出登录' }).click();
  await page.getByRole('button', { name: '浏览器登录' }).waitFor();
  assert.equal(await page.evaluate(() => localStorage.getItem('quorvin-auth-session')), null);
  await context.close();
});

for (const [action, ended] of [['expire', 'an expired'], ['cancel', 'a cancelled']]) {
  test(`${ended} sign-in session shows its message and signs nobody in`, async () => {
    const { context, page } = await openPage();
    await page.getByRole('button', { name: '浏览器登录' }).click();
    await waitFor(() => openedUrls().length === 1);
    await cloud.control('POST', 'sign-in', { action });
    await page.getByText('浏览器登录已过期或已取消').waitFor({ timeout: 15_000 });
    await page.getByRole('button', { name: '浏览器登录' }).waitFor();
    await context.close();
  });
}
