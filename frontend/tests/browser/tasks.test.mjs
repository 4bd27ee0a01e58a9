// The task table, the task page and the works grid, against the real backend.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { invoke, waitUntil, withApp } from './harness.mjs';

let images;
before(async () => {
  images = mkdtempSync(join(tmpdir(), 'qv-task-images-'));
  // Posters with printed words, so the real engine has text to find.
  execFileSync('/usr/bin/python3', [
    '-c',
    `import sys
from PIL import Image, ImageDraw, ImageFont
font = ImageFont.truetype('/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf', 40)
for i in range(1, 26):
    image = Image.new('RGB', (640, 420), [(250, 240, 220), (220, 235, 250), (230, 250, 225)][i % 3])
    draw = ImageDraw.Draw(image)
    draw.text((80, 120), f'HELLO WORLD {i}', fill=(20, 20, 20), font=font)
    draw.text((80, 220), 'OPEN DAILY', fill=(150, 30, 30), font=font)
    image.save(f'{sys.argv[1]}/poster-{i:02d}.png')`,
    images,
  ]);
});
after(() => rmSync(images, { recursive: true, force: true }));

const poster = (n) => join(images, `poster-${String(n).padStart(2, '0')}.png`);

// The app on a development cloud with its page open, once the page is usable.
function withPage(options, body) {
  return withApp(options, async ({ app, openPage }) => {
    const { context, page } = await openPage({ viewport: { width: 1280, height: 900 } });
    try {
      await page.getByRole('button', { name: '任务' }).waitFor({ timeout: 60_000 });
      await body({ app, page });
    } finally {
      await context.close();
    }
  });
}

const cloudItem = (n) => ({
  fileName: `cloud-${String(n).padStart(2, '0')}.png`,
  sourceLang: 'auto',
  targetLang: 'English',
  modelKey: 'doubao-seedream-5.0-lite',
  ignoreProduct: false,
  accessToken: 'test-token',
  imageBytes: Array.from(readFileSync(poster(n))),
});

// Every query of one command answers with an error while `failing` says so; the rest go through.
async function failCommand(page, cmd, failing) {
  await page.route('**/__shell/invoke', async (route) => {
    const call = JSON.parse(route.request().postData() ?? '{}');
    if (call.cmd === cmd && failing(call.args ?? {})) {
      return route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ err: 'injected failure' }) });
    }
    return route.fallback();
  });
}

async function confirmDialog(page, title, confirmLabel) {
  const dialog = page.getByRole('alertdialog', { name: title });
  await dialog.waitFor();
  await dialog.getByRole('button', { name: confirmLabel }).click();
  await dialog.waitFor({ state: 'hidden' });
}

// The next alert box's text, accepted.
const nextAlert = (page) => new Promise((resolve) => page.once('dialog', (d) => d.accept().then(() => resolve(d.message()))));

describe('task table', () => {
  // Without a runtime a local task fails as soon as it is claimed. One long cloud task holds the
  // only slot, so the 23 local tasks made after it stay queued.
  test('25 tasks: paging, page in the address, filters, row and bulk actions, a failed poll', { timeout: 300_000 }, async () => {
    const longPlan = { task_plan: { statuses: Array(400).fill('running'), final: 'success', pollAfterMs: 1000, artifact: { width: 3, height: 2 } } };
    await withPage({ runtime: 'missing', cloudState: longPlan }, async ({ app, page }) => {
      const failed = await invoke(page, 'create_translation_task_from_path', { request: { filePath: poster(1), sourceLang: 'en', targetLang: 'zh' } });
      await waitUntil(async () => (await invoke(page, 'get_translation_task', { taskId: failed.id })).status === 'failed', 'the first task failed');
      const config = await invoke(page, 'get_app_config');
      await invoke(page, 'set_app_config', { config: { ...config, maxConcurrentTasks: 1 } });
      await invoke(page, 'create_cloud_translation_tasks', { request: { items: [cloudItem(2)] } });
      const queued = [];
      for (let n = 3; n <= 25; n++) queued.push(await invoke(page, 'create_translation_task_from_path', { request: { filePath: poster(n), sourceLang: 'en', targetLang: 'zh' } }));

      const table = page.getByRole('table');
      const rows = table.locator('tbody tr');
      const search = page.getByPlaceholder('搜索文件名或路径');
      const statusFilter = page.getByLabel('按状态筛选');

      await page.goto(`${app.base}?section=tasks&page=2`);
      await page.getByText('显示 11–20，共 25 条').waitFor({ timeout: 30_000 });
      await page.getByText('第 2 / 3 页').waitFor();
      for (const [value, shown] of [['2.7', '第 2 / 3 页'], ['abc', '第 1 / 3 页'], ['0', '第 1 / 3 页'], ['9', '第 3 / 3 页']]) {
        await page.goto(`${app.base}?section=tasks&page=${value}`);
        await page.getByText(shown).waitFor({ timeout: 30_000 });
      }
      assert.equal(new URL(page.url()).searchParams.get('page'), '3', 'a page beyond the last is moved to the last');

      // The file-name search finds a task by a part of its path: its work folder is named by its id.
      await search.fill(queued[4].id.slice(0, 13).toUpperCase());
      await waitUntil(async () => (await rows.count()) === 1, 'one row matches');
      await rows.first().getByText('poster-07.png').waitFor();
      assert.equal(new URL(page.url()).searchParams.get('page'), null, 'searching goes back to page 1');
      await search.fill('   ');
      await page.getByText('显示 1–10，共 25 条').waitFor();

      await statusFilter.selectOption({ label: '已失败' });
      await page.getByText('显示 1–1，共 1 条').waitFor();
      await rows.first().getByText('已失败').waitFor();
      await statusFilter.selectOption({ label: '执行中' });
      await page.getByText('显示 1–1，共 1 条').waitFor();
      await rows.first().getByText('cloud-02.png').waitFor();
      assert.equal(await page.getByRole('button', { name: '一键继续' }).isDisabled(), true);

      // Clearing running tasks deletes nothing: the backend keeps active tasks.
      const cleared = nextAlert(page);
      await page.getByRole('button', { name: '一键清空' }).click();
      await confirmDialog(page, '清空任务', '一键清空');
      assert.equal(await cleared, '没有可清空的任务（执行中的任务不会被删除）');
      await statusFilter.selectOption({ label: '全部状态' });

      const rowOf = (name) => rows.filter({ hasText: name });
      await search.fill('poster-05.png');
      await rowOf('poster-05.png').getByText('排队中').waitFor();
      await rowOf('poster-05.png').getByRole('button', { name: '暂停' }).click();
      await rowOf('poster-05.png').getByText('已暂停 · 文字识别').waitFor();
      await rowOf('poster-05.png').getByRole('button', { name: '继续' }).click();
      await rowOf('poster-05.png').getByText('排队中').waitFor();

      await search.fill('poster-01.png');
      await rowOf('poster-01.png').getByRole('button', { name: '重试' }).click();
      await rowOf('poster-01.png').getByText('排队中').waitFor();

      // Delete asks first; cancelling changes nothing.
      await rowOf('poster-01.png').getByRole('button', { name: '删除' }).click();
      const deleteDialog = page.getByRole('alertdialog', { name: '删除任务' });
      await deleteDialog.getByText('确定从任务列表中删除「poster-01.png」吗？已生成的作品不会受影响。').waitFor();
      await deleteDialog.getByRole('button', { name: '取消' }).click();
      await rowOf('poster-01.png').waitFor();
      await rowOf('poster-01.png').getByRole('button', { name: '删除' }).click();
      await confirmDialog(page, '删除任务', '删除');
      await page.getByText('没有匹配的任务').waitFor();
      assert.equal(await invoke(page, 'get_translation_task', { taskId: failed.id }), null);

      // A failed poll keeps the rows and offers to ask again.
      await search.fill('');
      await page.getByText('显示 1–10，共 24 条').waitFor();
      let failing = true;
      await failCommand(page, 'list_translation_tasks', () => failing);
      const notice = page.getByRole('alert').filter({ hasText: '加载失败，请重试' });
      await notice.waitFor({ timeout: 10_000 });
      assert.equal(await rows.count(), 10, 'the rows stay');
      assert.equal(await page.getByText('暂无翻译任务').count(), 0);
      failing = false;
      await notice.getByRole('button', { name: '重试' }).click();
      await notice.waitFor({ state: 'hidden' });
      await page.getByText('显示 1–10，共 24 条').waitFor();
    });
  });
});

describe('task page', () => {
  test('a local task runs through its stages and opens the editor by itself; a batch task shows its saved file', { timeout: 900_000 }, async () => {
    await withPage({}, async ({ app, page }) => {
      // A warm-up that ran out of time on a busy machine is started again, as the setup screen would.
      await waitUntil(async () => {
        const status = await invoke(page, 'get_engine_warmup_status');
        if (status.error && !status.warming) await invoke(page, 'start_python_services');
        return status.ready;
      }, 'the engine is ready', { timeout: 420_000 });
      // Every status line the page shows, in order, across its loads.
      await page.addInitScript(() => {
        window.__statusLines = [];
        new MutationObserver(() => {
          const line = document.querySelector('main [role=status]')?.textContent;
          if (line && window.__statusLines.at(-1) !== line) window.__statusLines.push(line);
        }).observe(document, { subtree: true, childList: true, characterData: true });
      });
      const task = await invoke(page, 'create_translation_task_from_path', { request: { filePath: poster(1), sourceLang: 'en', targetLang: 'zh' } });
      await page.goto(`${app.base}task/${task.id}`);
      await page.getByRole('heading', { name: '图片翻译任务' }).waitFor();
      await page.waitForURL('**/editor/**', { timeout: 300_000 });
      const lines = await page.evaluate(() => window.__statusLines);
      assert.ok(lines.some((line) => /^执行中 · (文字识别|生成文字遮罩|图片涂抹|机器翻译|生成排版)$/.test(line)), `stages seen: ${lines.join(', ')}`);
      assert.ok(lines.includes('已完成'), `stages seen: ${lines.join(', ')}`);
      const project = await invoke(page, 'get_project_for_task', { taskId: task.id });
      assert.equal(new URL(page.url()).pathname, new URL(`editor/${project.id}`, app.base).pathname);
      assert.equal(await page.evaluate(() => history.state?.usr?.returnTo), '/?section=tasks');

      const [batch] = await invoke(page, 'create_batch_translation_tasks', {
        request: { filePaths: [poster(2)], sourceLang: 'en', targetLang: 'zh', saveMode: 'same_dir' },
      });
      await page.goto(`${app.base}task/${batch.id}`);
      await page.getByText(`已保存至：${join(images, 'poster-02_translated.png')}`).waitFor({ timeout: 300_000 });
      await page.getByRole('button', { name: '进入编辑器' }).waitFor();
      assert.match(new URL(page.url()).pathname, /\/task\/[^/]+$/, 'a batch task stays on its page');

      // A failed task without a message shows the page's own text.
      await page.route('**/__shell/invoke', async (route) => {
        const call = JSON.parse(route.request().postData() ?? '{}');
        if (call.cmd !== 'get_translation_task') return route.fallback();
        const response = await route.fetch();
        const reply = await response.json();
        return route.fulfill({ response, json: { ok: { ...reply.ok, status: 'failed', errorMessage: '' } } });
      });
      await page.reload();
      await page.getByText('翻译任务失败').waitFor({ timeout: 30_000 });
      await page.getByText('已失败').waitFor();
    });
  });
});

describe('works grid', () => {
  test('pages through 25 works, deletes one with its task, and reports a partly failed page delete once', { timeout: 300_000 }, async () => {
    const quickPlan = { task_plan: { statuses: ['running'], final: 'success', pollAfterMs: 200, artifact: { width: 64, height: 48 } } };
    await withPage({ cloudState: quickPlan }, async ({ app, page }) => {
      const config = await invoke(page, 'get_app_config');
      await invoke(page, 'set_app_config', { config: { ...config, maxConcurrentTasks: 10 } });
      const tasks = await invoke(page, 'create_cloud_translation_tasks', { request: { items: Array.from({ length: 25 }, (_, i) => cloudItem(i + 1)) } });
      await waitUntil(async () => (await invoke(page, 'list_projects', { limit: 50 })).length === 25, '25 works exist', { timeout: 240_000 });

      await page.goto(`${app.base}?section=projects`);
      await page.getByText('显示 1–20，共 25 条').waitFor({ timeout: 30_000 });
      const cards = page.locator('[data-work-card]');
      assert.equal(await cards.count(), 20);
      await page.getByRole('button', { name: '下一页' }).click();
      await page.getByText('显示 21–25，共 25 条').waitFor();
      assert.equal(new URL(page.url()).searchParams.get('page'), '2');
      assert.equal(await cards.count(), 5);

      // One work from its context menu; its task goes with it.
      const works = await invoke(page, 'list_projects', { limit: 50 });
      const victim = works[20];
      await cards.first().click({ button: 'right' });
      await page.getByRole('menuitem', { name: '删除作品' }).click();
      const dialog = page.getByRole('alertdialog', { name: '删除作品' });
      await dialog.getByText(`确定删除「${victim.name}」吗？作品目录及相关文件将一并删除，此操作不可恢复。`).waitFor();
      await dialog.getByRole('button', { name: '删除作品' }).click();
      await page.getByText('显示 21–24，共 24 条').waitFor();
      assert.equal(await invoke(page, 'get_translation_task', { taskId: victim.taskId }), null);
      assert.ok(tasks.some((task) => task.id === victim.taskId));

      // Escape closes the menu without deleting.
      await cards.first().click({ button: 'right' });
      await page.getByRole('menuitem', { name: '删除作品' }).waitFor();
      await page.keyboard.press('Escape');
      await page.getByRole('menuitem', { name: '删除作品' }).waitFor({ state: 'hidden' });

      // Page 1: one of its twenty deletions fails.
      await page.getByRole('button', { name: '上一页' }).click();
      await page.getByText('显示 1–20，共 24 条').waitFor();
      const kept = works[3];
      await failCommand(page, 'delete_project', (args) => args.projectId === kept.id);
      const alerts = [];
      page.on('dialog', (d) => {
        alerts.push(d.message());
        void d.accept();
      });
      await page.getByRole('button', { name: '删除当前页' }).click();
      const pageDialog = page.getByRole('alertdialog', { name: '删除当前页作品' });
      await pageDialog.getByText('确定删除当前页的 20 个作品吗？作品目录及相关文件将一并删除，此操作不可恢复。').waitFor();
      await pageDialog.getByRole('button', { name: '删除作品' }).click();
      await page.getByText('显示 1–5，共 5 条').waitFor({ timeout: 30_000 });
      await waitUntil(() => alerts.length > 0, 'the alert');
      await page.waitForTimeout(500);
      assert.deepEqual(alerts, ['部分作品删除失败，请重试']);
      await cards.filter({ hasText: kept.name }).waitFor();
      assert.equal((await invoke(page, 'list_projects', { limit: 50 })).length, 5);
    });
  });
});
