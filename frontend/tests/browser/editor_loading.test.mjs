// How the editor loads a page: the faces its texts use before the first layout and the rest of the
// font catalogue only afterwards; the page's picture asked for once, though it starts before the
// canvas library is in.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { test } from 'node:test';
import { goToEditor, waitUntil, withAppForFile } from './harness.mjs';

let project;
const env = withAppForFile({
  projects: ['page.png'],
  prepare: ({ projects }) => {
    [project] = projects;
    const document = JSON.parse(readFileSync(project.projectJsonPath, 'utf8'));
    document.canvas.children.push(
      { tag: 'Text', id: 'text-bold', text: '你好，世界', fontFamily: 'alibaba-puhuiti', fontWeight: 'bold', fontSize: 60, x: 40, y: 40 },
      { tag: 'Text', id: 'text-plain', text: '再见', fontFamily: 'youshe-biaotihei', fontSize: 60, x: 40, y: 200 },
    );
    writeFileSync(project.projectJsonPath, JSON.stringify(document));
  },
});

const fontFile = (url) => decodeURIComponent(new URL(url).pathname).match(/\/fonts\/editor\/([^/]+)$/)?.[1];

test('an editor loads only its page faces before the page shows, and the catalogue after it', async () => {
  const { context, page } = await env.openPage({ viewport: { width: 1400, height: 900 } });
  const requested = [];
  page.on('request', (request) => requested.push(request.url()));
  // The page's picture is held back until the faces are checked: the catalogue waits for it.
  let release;
  const held = new Promise((resolve) => (release = resolve));
  await context.route((url) => url.href.includes('inpainted.png'), async (route) => {
    await held;
    await route.continue();
  });
  await goToEditor(page, project.id);

  const fontsAtReady = requested.map(fontFile).filter(Boolean);
  assert.ok(fontsAtReady.includes('alibaba-puhuiti-3-bold.woff2'), fontsAtReady.join(' '));
  assert.ok(fontsAtReady.includes('youshe-biaotihei.woff2'), fontsAtReady.join(' '));
  // The letter the layout sets each baseline by is in before the first layout too.
  assert.ok(fontsAtReady.includes('youshe-biaotihei-latin.woff2'), fontsAtReady.join(' '));
  for (const file of fontsAtReady) assert.match(file, /^(alibaba-puhuiti-3-(bold|[a-z-]+-700)|youshe-biaotihei(-latin)?)\.woff2$/);
  assert.equal(await page.evaluate(() => document.fonts.check('bold 60px "Alibaba PuHuiTi 3.0"', '你好')), true);

  await page.waitForTimeout(1500);
  assert.deepEqual(requested.map(fontFile).filter(Boolean), fontsAtReady, 'no more fonts while the picture loads');

  // Once the page's picture is in and the webview idle, the rest of the catalogue follows.
  release();
  await waitUntil(() => requested.map(fontFile).some((file) => file?.startsWith('long-cang')), 'the catalogue loaded');
  assert.equal(requested.filter((url) => url.includes('inpainted.png')).length, 1, requested.join('\n'));
  await context.close();
});

test('an app opened elsewhere loads the editor’s code while idle: an editor opened then asks for none of it', async () => {
  const { context, page } = await env.openPage({ viewport: { width: 1400, height: 900 } });
  const editorCode = /^(EditorPage|leaferModules|editor\.esm\.min|warmPageFonts)-.*\.js$/;
  // The page's own record of what it asked for, from its start.
  const loaded = () => page.evaluate((pattern) => performance.getEntriesByType('resource').map((e) => decodeURIComponent(new URL(e.name).pathname).split('/').pop()).filter((file) => new RegExp(pattern).test(file)), editorCode.source);
  await waitUntil(async () => (await loaded()).length === 4, 'the editor’s code loaded while idle', { timeout: 15_000 });
  const before = await loaded();
  await goToEditor(page, project.id);
  assert.deepEqual(await loaded(), before);
  await context.close();
});

test('the editor’s code failing to load while idle leaves the app as it was, and a later open loads it again', async () => {
  const canvasCode = (url) => /\/(leaferModules|editor\.esm\.min)-[^/]*\.js$/.test(decodeURIComponent(url.pathname));
  let failed = 0;
  const offline = async (route) => {
    failed += 1;
    await route.abort('internetdisconnected');
  };
  const { context, page } = await env.openPage({ viewport: { width: 1400, height: 900 }, beforeLoad: (pageContext) => pageContext.route(canvasCode, offline) });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await waitUntil(async () => failed > 0, 'the idle load asked for the canvas code', { timeout: 15_000 });
  await context.unroute(canvasCode, offline);
  await goToEditor(page, project.id);
  assert.deepEqual(errors, []);
  await context.close();
});
