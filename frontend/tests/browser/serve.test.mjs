import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { launchBrowser, startApp } from './harness.mjs';

let app;
let browser;

before(async () => {
  app = await startApp({ runtime: 'missing' });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await app?.stop();
});

test('the served page shows the application frame', async () => {
  const context = await browser.newContext({ locale: 'zh-CN' });
  const page = await context.newPage();
  await page.goto(app.url);
  assert.equal(new URL(page.url()).search, '', 'the token leaves the address after the first visit');
  await page.getByRole('button', { name: '新建' }).waitFor();
  assert.equal(await page.title(), '岚舟图片翻译');
  await context.close();
});

test('the bridge rejects with the plain error text and gates shell operations', async () => {
  const page = await browser.newPage();
  await page.goto(app.url);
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
  assert.equal(result.assetBase, `${app.origin}/asset/`);
});

test('a page without the token gets nothing', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  const response = await page.goto(app.origin + '/');
  assert.equal(response.status(), 403);
  await context.close();
});
