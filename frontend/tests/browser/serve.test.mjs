import assert from 'node:assert/strict';
import { test } from 'node:test';
import { withAppForFile } from './harness.mjs';

const run = withAppForFile({ runtime: 'missing' });

// Every answer a page got, and any request that failed outright.
function recordLoads(page) {
  const loads = { answers: [], failed: [] };
  page.on('response', (response) => loads.answers.push({ url: response.url(), status: response.status() }));
  page.on('requestfailed', (request) => loads.failed.push(request.url()));
  return loads;
}

test('the token visit leads to a secret base without a cookie', async () => {
  const context = await run.browser.newContext({ locale: 'zh-CN' });
  const page = await context.newPage();
  const violations = [];
  page.on('console', (message) => {
    if (/Content Security Policy/.test(message.text())) violations.push(message.text());
  });
  const response = await page.goto(run.app.url);
  const address = new URL(page.url());
  assert.equal(address.search, '', 'the token leaves the address after the first visit');
  assert.match(address.pathname, /^\/t\/[0-9a-f]{32}\/$/);
  assert.equal(response.headers()['referrer-policy'], 'no-referrer');
  await page.getByRole('button', { name: '新建' }).waitFor();
  assert.equal(await page.title(), '岚舟图片翻译');
  assert.deepEqual(await context.cookies(), []);
  // The page's policy lets its own scripts run and no script put into the page afterwards.
  assert.deepEqual(violations, [], 'the page itself needs nothing the policy refuses');
  assert.match(response.headers()['content-security-policy'], /script-src 'self' 'wasm-unsafe-eval' 'sha256-/);
  const ran = await page.evaluate(() => {
    const script = document.createElement('script');
    script.textContent = 'window.__injectedRan = true';
    document.head.append(script);
    const image = document.createElement('img');
    image.setAttribute('src', 'x:');
    image.setAttribute('onerror', 'window.__injectedRan = true');
    document.body.append(image);
    return new Promise((resolve) => setTimeout(() => resolve(window.__injectedRan ?? false), 300));
  });
  assert.equal(ran, false);
  assert.equal(violations.length >= 1, true, 'the refused script is reported');
  await context.close();
});

test('deep addresses under the secret base load with all their files', async () => {
  const first = await run.browser.newPage();
  await first.goto(run.app.url);
  const base = first.url();
  await first.close();

  const context = await run.browser.newContext({ locale: 'zh-CN' });
  const page = await context.newPage();
  const loads = recordLoads(page);
  await page.goto(base + 'editor/project-7');
  // The editor route itself answers: this project does not exist.
  await page.getByText('未找到项目').waitFor();
  await page.evaluate(() => document.fonts.ready);
  // Only the app's own files count: the page's cloud requests have no network here.
  const own = (url) => url.startsWith(run.app.origin);
  assert.deepEqual(loads.failed.filter(own), []);
  assert.deepEqual(loads.answers.filter((a) => own(a.url) && a.status >= 400), []);
  assert.ok(loads.answers.some((a) => a.url.startsWith(base + 'assets/') && a.url.endsWith('.js')));
  assert.equal(await page.evaluate(() => window.__QUORVIN_SHELL__.invoke('no_such').catch((e) => e)), 'Command no_such not found');

  await page.getByRole('button', { name: '返回' }).click();
  await page.getByRole('button', { name: '新建' }).waitFor();
  assert.equal(page.url(), base, 'the routes sit below the secret base');
  assert.ok(loads.answers.some((a) => a.url.startsWith(base + 'logo-') && a.status === 200), 'the logo loads below the base');
  assert.deepEqual(await context.cookies(), []);
  await context.close();
});

test('the bridge rejects with the plain error text and gates shell operations', async () => {
  const page = await run.browser.newPage();
  await page.goto(run.app.url);
  const result = await page.evaluate(async () => {
    const shell = window.__QUORVIN_SHELL__;
    const unknown = await shell.invoke('no_such_command').catch((e) => e);
    const version = await shell.plugin('app.version');
    const refused = await shell.plugin('window.close').catch((e) => e);
    const fileUrl = await shell.plugin('opener.open_url', { url: 'file:///etc/passwd' }).catch((e) => e);
    return { unknown, version, refused, fileUrl, assetBase: shell.assetBase };
  });
  assert.equal(result.unknown, 'Command no_such_command not found');
  assert.equal(result.version, '1.4.1');
  assert.equal(result.refused, 'window.close not allowed on window `main`');
  assert.equal(result.fileUrl, 'Not allowed to open url file:///etc/passwd');
  assert.equal(result.assetBase, `${page.url()}asset/`);
});

test('a page without the token gets nothing', async () => {
  const context = await run.browser.newContext();
  const page = await context.newPage();
  const response = await page.goto(run.app.origin + '/');
  assert.equal(response.status(), 403);
  await context.close();
});
