import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { BUILT_PAGE, launchBrowser, serveStatic, waitUntil, withApp } from './harness.mjs';

const PROGRESS_TEXTS = /正在连接下载服务器…|正在下载运行环境…|正在解压运行环境…|正在安装运行环境/;

describe('first-run setup', () => {
  test('a bundle that answers 404 fails with retry; once served, the setup installs it and opens the views', { timeout: 600_000 }, async () => {
    await withApp({ runtime: 'missing', publishBundle: true }, async ({ cloud, openPage }) => {
      const published = (await cloud.state()).bundle;
      await cloud.setState({ bundle: { ...published, path: null } });
      const { context, page } = await openPage();
      await page.getByRole('heading', { name: '环境检测' }).waitFor({ timeout: 60_000 });
      const alert = page.getByRole('alert');
      await alert.getByText('运行环境安装失败').waitFor({ timeout: 60_000 });
      const retry = page.getByRole('button', { name: '重试下载' });
      await retry.waitFor();

      // Slow the download so its progress can be seen.
      await cloud.setState({ bundle: { ...published, chunk_size: 262144, chunk_delay_ms: 150 } });
      await retry.click();
      await page.getByText(PROGRESS_TEXTS).first().waitFor({ timeout: 60_000 });
      await page.getByRole('progressbar').waitFor({ timeout: 60_000 });

      await page.getByRole('button', { name: '新建' }).waitFor({ timeout: 300_000 });
      // The warm-up ends ready or with its error; the box then names which.
      const engine = page.getByRole('status').filter({ hasNotText: '翻译引擎准备中' });
      await engine.waitFor({ timeout: 300_000 });
      assert.match(await engine.innerText(), /翻译引擎已就绪/);
      await context.close();
    });
  });
});

describe('main layout', () => {
  test('with the runtime present the views open at once, and switching sections replaces the history entry', { timeout: 180_000 }, async () => {
    await withApp({}, async ({ openPage }) => {
      const { context, page } = await openPage();
      await page.getByRole('button', { name: '新建' }).waitFor({ timeout: 30_000 });
      assert.equal(await page.getByRole('heading', { name: '环境检测' }).count(), 0);
      const base = new URL(page.url()).pathname;
      const entries = await page.evaluate(() => history.length);
      await page.getByRole('button', { name: '任务' }).click();
      await page.waitForURL((url) => url.search === '?section=tasks');
      await page.getByRole('button', { name: '作品' }).click();
      await page.waitForURL((url) => url.search === '?section=projects');
      await page.getByRole('button', { name: '新建' }).click();
      await page.waitForURL((url) => url.pathname === base && url.search === '');
      assert.equal(await page.evaluate(() => history.length), entries);
      // The address changes before the layout renders the new section.
      await page.locator('nav button[aria-current="page"]', { hasText: '新建' }).waitFor();
      assert.equal(await page.getByRole('button', { name: '作品' }).getAttribute('aria-current'), null);
      await context.close();
    });
  });

  test('a stored light theme under a dark system starts light; choosing dark sets the dark class', { timeout: 180_000 }, async () => {
    await withApp({}, async ({ openPage }) => {
      const { context, page } = await openPage({ colorScheme: 'dark' });
      await page.getByRole('button', { name: '新建' }).waitFor({ timeout: 30_000 });
      assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), true, 'no stored theme follows the system');
      await page.evaluate(() => localStorage.setItem('quorvin-translate-theme', 'light'));
      await page.reload();
      await page.getByRole('button', { name: '新建' }).waitFor({ timeout: 30_000 });
      assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), false);
      assert.equal(await page.getByRole('img', { name: '岚舟图片翻译' }).getAttribute('src'), './logo-light.webp');

      await page.getByRole('button', { name: '浅色' }).click();
      await page.getByRole('menuitem', { name: '深色' }).click();
      await page.waitForFunction(() => document.documentElement.classList.contains('dark'));
      assert.equal(await page.evaluate(() => localStorage.getItem('quorvin-translate-theme')), 'dark');
      assert.equal(await page.getByRole('img', { name: '岚舟图片翻译' }).getAttribute('src'), './logo-dark.webp');
      await context.close();
    });
  });
});

describe('UI language', () => {
  test('zh-HK starts in zh-TW; English re-renders at once, is stored and logged, and survives a reload', { timeout: 180_000 }, async () => {
    await withApp({}, async ({ app, openPage }) => {
      const { context, page } = await openPage({ locale: 'zh-HK' });
      const logo = page.getByRole('img', { name: '嵐舟翻譯' });
      await logo.waitFor({ timeout: 30_000 });
      assert.equal(await logo.getAttribute('src'), './logo-light-int.webp');
      await page.waitForFunction(() => document.title === '嵐舟翻譯');

      const navigations = [];
      page.on('framenavigated', () => navigations.push(page.url()));
      await page.getByRole('button', { name: '語言' }).or(page.getByRole('button', { name: '语言' })).or(page.getByRole('button', { name: 'Language' })).first().click();
      await page.getByRole('menuitem', { name: 'English' }).click();
      await page.getByRole('button', { name: 'New' }).waitFor();
      await page.waitForFunction(() => document.title === 'Lumvane Image Translator');
      assert.deepEqual(navigations, [], 'the switch needs no reload');

      await waitUntil(() => app.dataFile('ui_language').trim() === 'en', 'ui_language holds en');
      await waitUntil(() => /\[i18n\].*language=en/.test(app.appLog()), 'app.log has the i18n line');

      await page.reload();
      await page.getByRole('button', { name: 'New' }).waitFor({ timeout: 30_000 });
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
      await context.close();
    });
  });
});

describe('release dialog', () => {
  test('a forced release cannot be dismissed, runs nothing from its notes and sends its links to the opener', { timeout: 180_000 }, async () => {
    const release = {
      id: 'r1',
      version: '9.9.9',
      platform: 'linux-x86_64',
      publishedAt: 0,
      releaseNotesHtml:
        '<p style="position:fixed;inset:0;background:red">Fixes</p><script>window.__notesRan = 1</script>' +
        '<img src="x" onerror="window.__notesRan = 2"><img src="https://tracker.example/pixel.png">' +
        '<a href="https://example.com/notes" style="font-size:90px">Read more</a>',
      enabled: true,
      forceUpdate: true,
      downloadUrl: 'https://example.com/download/9.9.9',
      createdAt: 0,
      updatedAt: 0,
    };
    await withApp({ cloudState: { release_check: { hasUpdate: true, release } } }, async ({ app, openPage }) => {
      const { context, page } = await openPage();
      const dialog = page.getByRole('dialog', { name: '发现新版本（需更新）' });
      await dialog.waitFor({ timeout: 30_000 });
      await dialog.getByText('版本 9.9.9', { exact: true }).waitFor();
      assert.equal(await dialog.getByRole('button', { name: '暂不更新' }).count(), 0);
      await page.keyboard.press('Escape');
      await page.mouse.click(5, 5);
      await page.waitForTimeout(300);
      assert.equal(await dialog.isVisible(), true);
      assert.equal(await page.evaluate(() => window.__notesRan), undefined);
      // Notes keep their words and links, not their looks or remote pictures.
      await dialog.getByText('Fixes', { exact: true }).waitFor();
      assert.equal(await dialog.locator('img').count(), 0);
      assert.equal(await dialog.getByText('Fixes', { exact: true }).getAttribute('style'), null);
      assert.equal(await dialog.getByRole('link', { name: 'Read more' }).getAttribute('style'), null);

      // A Ctrl-click reaches the opener once, like a plain click.
      await dialog.getByRole('link', { name: 'Read more' }).click();
      await dialog.getByRole('link', { name: 'Read more' }).click({ modifiers: ['Control'] });
      await dialog.getByRole('button', { name: '立即下载' }).click();
      await waitUntil(() => app.dialogLog().filter((entry) => entry.kind === 'openUrl').length >= 3, 'the addresses reach the opener');
      await page.waitForTimeout(300);
      assert.deepEqual(
        app.dialogLog().filter((entry) => entry.kind === 'openUrl'),
        [
          { kind: 'openUrl', url: 'https://example.com/notes' },
          { kind: 'openUrl', url: 'https://example.com/notes' },
          { kind: 'openUrl', url: 'https://example.com/download/9.9.9' },
        ],
      );
      assert.equal(page.url().startsWith(app.origin), true, 'the window stays on the application');
      assert.equal(await dialog.isVisible(), true);
      await context.close();
    });
  });
});

describe('outside the shell', () => {
  test('the page served by a plain file server opens its views at once', { timeout: 60_000 }, async () => {
    const files = await serveStatic(BUILT_PAGE);
    const browser = await launchBrowser();
    try {
      const context = await browser.newContext({ locale: 'en-US' });
      const page = await context.newPage();
      await page.goto(files.url + '?section=tasks');
      await page.getByRole('button', { name: 'Tasks' }).waitFor({ timeout: 30_000 });
      assert.equal(await page.getByRole('button', { name: 'Tasks' }).getAttribute('aria-current'), 'page');
      assert.equal(await page.evaluate(() => '__QUORVIN_SHELL__' in window), false);
      assert.equal(await page.getByRole('status').count(), 0, 'no engine status outside the shell');
      await context.close();
    } finally {
      await browser.close();
      await files.stop();
    }
  });
});
