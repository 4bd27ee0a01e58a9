import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { waitUntil, withAppForFile } from './harness.mjs';

// Signing in is the page's own work: the backend needs no engine, and it stays on its built-in
// cloud address, as a shipped build does.
const run = withAppForFile({ runtime: 'missing', env: { QUORVIN_CLOUD_API_BASE_URL_ZH_CN: '', QUORVIN_CLOUD_API_BASE_URL_INTL: '' } });
// Where this test's calls start in the app's record of dialogs and opened addresses.
let logStart = 0;

beforeEach(async () => {
  await run.cloud.control('POST', 'reset');
  logStart = run.app.dialogLog().length;
});

const openedUrls = () => run.app.dialogLog().slice(logStart).filter((call) => call.kind === 'openUrl').map((call) => call.url);

async function openPage() {
  const { context, page } = await run.openPage();
  // The account card sits in the cloud tab of the New view.
  await page.getByRole('radio', { name: '云端 AI 高质量' }).click();
  return { context, page };
}

// Signs in through the browser sign-in with the development cloud's confirm page.
async function signIn(page, name) {
  await page.getByRole('button', { name: '浏览器登录' }).click();
  await page.getByRole('button', { name: '等待浏览器确认…' }).waitFor();
  const [loginUrl] = await waitUntil(() => openedUrls().length === 1 && openedUrls(), 'the sign-in address reaches the opener');
  assert.match(loginUrl, /^http:\/\/127\.0\.0\.1:\d+\/client-login\/confirm\?session=/);

  const confirm = await run.browser.newPage();
  await confirm.goto(loginUrl);
  await confirm.getByLabel('名字').fill(name);
  await confirm.getByRole('button', { name: '确认登录' }).click();
  await confirm.getByText('已登录为').waitFor();
  await confirm.close();
  await page.getByText(name).waitFor({ timeout: 15_000 });
}

test('browser sign-in: the address reaches the opener, confirming shows the user and balance, a reload keeps the session', async () => {
  const { context, page } = await openPage();
  await signIn(page, '岚舟测试');
  await page.getByText('积分 100').waitFor();
  const created = (await run.cloud.requests()).find((r) => r.method === 'POST' && r.path === '/auth/client-login/sessions');
  assert.deepEqual(Object.keys(JSON.parse(created.body)), ['clientType', 'deviceId', 'clientVersion']);

  const before = (await run.cloud.requests()).filter((r) => r.path === '/users/me').length;
  await page.reload();
  await page.getByText('岚舟测试').waitFor();
  await page.getByRole('button', { name: '退出登录' }).waitFor();
  const profileReads = (await run.cloud.requests()).filter((r) => r.path === '/users/me').length - before;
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
    await waitUntil(() => openedUrls().length === 1, 'the sign-in address reaches the opener');
    await run.cloud.control('POST', 'sign-in', { action });
    await page.getByText('浏览器登录已过期或已取消').waitFor({ timeout: 15_000 });
    await page.getByRole('button', { name: '浏览器登录' }).waitFor();
    await context.close();
  });
}

test('a signed-in user switching to English stays signed in: the page and the backend name one service', async () => {
  const { context, page } = await openPage();
  await signIn(page, '岚舟测试');
  const logStartLength = run.app.appLog().length;
  await page.getByRole('button', { name: '语言' }).click();
  await page.getByRole('menuitem', { name: 'English' }).click();
  const done = await waitUntil(
    () => /applyLanguageChange done language=en api=(\S+) .*api_changed=(\w+)/.exec(run.app.appLog().slice(logStartLength)),
    'the switch to English is done',
  );
  const backendAddress = await page.evaluate(() => window.__QUORVIN_SHELL__.invoke('sync_ui_language', { language: 'en' }));
  assert.equal(done[1], backendAddress);
  assert.equal(done[2], 'false');
  await page.getByText('岚舟测试').waitFor();
  await page.getByRole('button', { name: 'Sign out' }).waitFor();
  await context.close();
});
