import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { withAppForFile } from './harness.mjs';

let project;
let other;
const out = mkdtempSync(join(tmpdir(), 'qv-exports-'));

// The export test answers three save dialogs and cancels the fourth.
const env = withAppForFile({
  projects: ['scan.page1.png', 'second.png'],
  dialogScript: { saveFile: [join(out, 'e.png'), join(out, 'e.jpg'), join(out, 'e.webp'), null] },
  prepare: ({ projects }) => {
    [project, other] = projects;
  },
});

after(() => rmSync(out, { recursive: true, force: true }));

const openEditor = (state) => env.openEditor(project.id, { viewport: { width: 1400, height: 900 }, state });

async function saveMenu(page, item) {
  await page.getByRole('button', { name: '保存', exact: true }).click();
  await page.getByRole('menuitem', { name: item }).click();
}

async function openTool(page, name) {
  await page.getByRole('button', { name, exact: true }).click();
}

function layers(page) {
  return page.getByRole('complementary', { name: '图层' }).getByRole('listitem');
}

test('the locked base image cannot be deleted; unlocked it asks, and undo brings it back', async () => {
  const page = await openEditor();
  await openTool(page, '图层');
  const base = layers(page).last();
  await base.getByText(project.name).click();
  await page.keyboard.press('Delete');
  await page.waitForTimeout(300);
  assert.equal(await page.getByRole('alertdialog').count(), 0);
  const count = await layers(page).count();
  await base.getByRole('button', { name: '解锁图层' }).click();
  await base.getByText(project.name).click();
  await page.keyboard.press('Delete');
  const dialog = page.getByRole('alertdialog');
  await dialog.getByText('确定要删除原始底图吗？删除后可通过撤销恢复。').waitFor();
  await dialog.getByRole('button', { name: '删除' }).click();
  await page.waitForFunction((n) => document.querySelectorAll('aside[aria-label="图层"] li').length === n - 1, count);
  await page.keyboard.press('Control+z');
  await page.waitForFunction((n) => document.querySelectorAll('aside[aria-label="图层"] li').length === n, count);
  await page.context().close();
});

test('added elements, three pastes and Ctrl+S give a saved document of paths, offsets and font ids', async () => {
  const page = await openEditor();
  const work = project.workDir;
  const coverBefore = statSync(join(work, 'cover.png')).mtimeMs;
  await openTool(page, '文字');
  await page.getByRole('button', { name: /主标题/ }).click();
  await openTool(page, '形状');
  await page.getByRole('button', { name: '星形' }).click();
  await openTool(page, '贴纸');
  await page.getByRole('button', { name: '火焰' }).click();
  await openTool(page, '上传');
  await page.locator('input[type=file]').setInputFiles({ name: 'logo.png', mimeType: 'image/png', buffer: readFileSync(join(work, 'inpainted.png')) });
  await openTool(page, '图层');
  await layers(page).first().getByText('logo.png').waitFor();
  const star = layers(page).filter({ hasText: '星形' });
  await star.getByText('星形').click();
  await page.keyboard.press('Control+c');
  for (let i = 0; i < 3; i++) await page.keyboard.press('Control+v');
  await page.waitForFunction(() => document.querySelectorAll('aside[aria-label="图层"] li').length >= 8);
  const saved = readFileSync(project.projectJsonPath, 'utf8');
  await page.keyboard.press('Control+s');
  const end = Date.now() + 30_000;
  while (readFileSync(project.projectJsonPath, 'utf8') === saved && Date.now() < end) await page.waitForTimeout(200);

  const text = readFileSync(project.projectJsonPath, 'utf8');
  const doc = JSON.parse(text);
  assert.deepEqual(Object.keys(doc), ['version', 'fileName', 'sourceImageUrl', 'targetLang', 'document', 'canvas']);
  assert.ok(!text.includes('/asset/') && !text.includes('data:image'), 'paths, never addresses');
  const children = doc.canvas.children;
  const stars = children.filter((c) => c.tag === 'Star');
  assert.equal(stars.length, 4);
  const [orig, ...copies] = stars;
  assert.deepEqual(copies.map((c) => [c.x - orig.x, c.y - orig.y]), [[12, 12], [24, 24], [36, 36]]);
  assert.equal(new Set(stars.map((s) => s.id)).size, 4);
  const texts = children.filter((c) => c.tag === 'Text');
  assert.ok(texts.length >= 2 && texts.every((t) => /^[a-z0-9-]+$/.test(t.fontFamily)), JSON.stringify(texts.map((t) => t.fontFamily)));
  const picture = children.find((c) => c.tag === 'Image' && c.name === 'logo.png');
  assert.match(picture.url, /\/tmp\/layer-image-\d+-[0-9a-z]+-\d+\.png$/);
  assert.ok(existsSync(picture.url));
  assert.equal(children.find((c) => c.id === 'editor-image' || c.id === 'base-image').url, doc.sourceImageUrl);
  assert.ok(statSync(join(work, 'cover.png')).mtimeMs > coverBefore, 'cover.png rewritten');
  await page.context().close();
});

test('exports: transparent PNG, white-cornered JPEG, a real WebP, and a cancelled dialog still saves', async () => {
  const page = await openEditor();
  // Transparent corners: the base image hidden.
  await openTool(page, '图层');
  const base = layers(page).last();
  await base.getByRole('button', { name: '隐藏图层' }).click();
  for (const [label, file] of [['导出 PNG', 'e.png'], ['导出 JPG', 'e.jpg'], ['导出 WebP', 'e.webp']]) {
    await saveMenu(page, label);
    const end = Date.now() + 30_000;
    while (!existsSync(join(out, file)) && Date.now() < end) await page.waitForTimeout(200);
  }
  const corner = (file) => execFileSync('/usr/bin/python3', ['-c', 'import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert("RGBA"); print(*im.getpixel((0, 0)))', file]).toString().trim();
  assert.equal(corner(join(out, 'e.png')).split(' ')[3], '0', 'PNG keeps transparent pixels');
  assert.equal(corner(join(out, 'e.jpg')), '255 255 255 255', 'JPEG corners are white');
  const webp = readFileSync(join(out, 'e.webp'));
  assert.equal(webp.subarray(0, 4).toString('latin1'), 'RIFF');
  assert.equal(webp.subarray(8, 12).toString('latin1'), 'WEBP');
  const names = env.app.dialogLog().filter((l) => l.kind === 'saveFile').map((l) => [l.suggestedName, l.filters]);
  assert.deepEqual(names.map(([name]) => name), ['scan.page1.png', 'scan.page1.jpg', 'scan.page1.webp']);
  assert.deepEqual(names[1][1], [{ name: 'JPEG 图片', extensions: ['jpg', 'jpeg'] }]);

  const before = readFileSync(project.projectJsonPath, 'utf8');
  await base.getByRole('button', { name: '显示图层' }).click();
  await saveMenu(page, '导出 PNG');
  await page.waitForTimeout(2000);
  assert.notEqual(readFileSync(project.projectJsonPath, 'utf8'), before, 'the project was saved before the cancelled dialog');
  await page.context().close();
});

test('zoom modes, rulers, and the works switcher keeps returnTo', async () => {
  const page = await openEditor({ returnTo: '/?section=projects' });
  const zoom = page.getByTestId('zoom-mode');
  const scale = async () => Number(await zoom.getAttribute('data-scale'));
  const choose = async (label) => {
    await zoom.click();
    await page.getByRole('menuitem', { name: label, exact: true }).click();
  };
  await page.getByRole('button', { name: '放大' }).click();
  assert.equal((await zoom.textContent()).trim(), '自动', 'the zoom buttons keep the mode shown');
  await choose('200%');
  assert.equal(await scale(), 2);
  assert.equal((await zoom.textContent()).trim(), '200%');
  await choose('适应宽度');
  const view = await page.getByTestId('editor-canvas').boundingBox();
  const widthScale = await scale();
  assert.ok(Math.abs(widthScale - (view.width - 160) / 900) < 0.011, `fit-width scale ${widthScale}`);
  await choose('适应画布');
  assert.ok((await scale()) <= widthScale);
  await page.getByRole('checkbox', { name: '显示标尺' }).check();
  await page.screenshot({ path: join(out, 'rulers.png') });
  await openTool(page, '作品');
  const works = page.getByRole('complementary', { name: '作品' });
  const own = works.getByRole('button', { name: project.name });
  await own.waitFor();
  assert.equal(await own.isDisabled(), true, 'the current work is not a link');
  await works.getByRole('button', { name: other.name }).click();
  await page.waitForFunction((id) => location.pathname === new URL(`editor/${id}`, document.baseURI).pathname, other.id);
  await page.getByRole('banner').getByText('second.png').waitFor();
  await page.getByRole('button', { name: '返回' }).click();
  await page.waitForFunction(() => location.pathname === new URL(document.baseURI).pathname && location.search === '?section=projects');
  await page.context().close();
});

test('a smaller window fits the page again in the automatic zoom', async () => {
  const page = await openEditor();
  const zoom = page.getByTestId('zoom-mode');
  await page.waitForFunction(() => document.querySelector('[data-testid="zoom-mode"]:enabled'));
  const before = Number(await zoom.getAttribute('data-scale'));
  await page.setViewportSize({ width: 900, height: 420 });
  await page.waitForFunction((scale) => Number(document.querySelector('[data-testid="zoom-mode"]').dataset.scale) < scale, before);
  assert.equal((await zoom.textContent()).trim(), '自动');
  await page.context().close();
});

test('a project id that does not exist says so and leads back', async () => {
  const { page } = await env.openPage();
  await page.evaluate(() => {
    history.pushState(null, '', new URL('editor/no-such-project', document.baseURI).pathname);
    dispatchEvent(new PopStateEvent('popstate'));
  });
  await page.getByText('未找到项目').waitFor();
  await page.getByRole('button', { name: '返回首页' }).waitFor();
  await page.context().close();
});

