// Speed of the editor and the page against their floors, side by side in one run (medians):
//   editor open cold and from inside the running app, against the canvas library alone drawing the
//   same picture, texts and font; a text box dragged for 3 s, against the same drag on the floor;
//   the task table with 200 tasks polled, against a blank page for the same time.
// Run it through scripts/bench-speed.sh (which also measures the window's start); the page and the
// executable are those of build/release.
//   QV_BENCH_ROUNDS (default 5), QV_BENCH_POLL_SECONDS (default 60), QV_BENCH_ONLY (rows to run);
//   QV_BENCH_TRACE=1 prints each cold open's requests and long tasks, QV_BENCH_PROFILE=1 its hottest
//   functions.
import { execFileSync } from 'node:child_process';
import { copyFileSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { invoke, waitUntil, withApp } from '../browser/harness.mjs';

const HERE = dirname(fileURLToPath(import.meta.url));
const FRONTEND = resolve(HERE, '../..');
const ROUNDS = Number(process.env.QV_BENCH_ROUNDS ?? 5);
const POLL_SECONDS = Number(process.env.QV_BENCH_POLL_SECONDS ?? 60);
const PAGE = { width: 2400, height: 3200 };
const FAMILY = 'Alibaba PuHuiTi 3.0';
const LINES = ['这是第一句对话。', '你在说什么呢？', '我们一起去吧！', '今天天气真好……', '快跑，别回头！'];

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const rows = [];
function row(name, ours, floor, unit) {
  rows.push({ name, ours, floor, unit });
  console.log(`${name.padEnd(44)} ${fmt(ours, unit).padStart(16)}   floor ${fmt(floor, unit).padStart(16)}   ${(ours / floor).toFixed(2)}x`);
}
const fmt = (value, unit) => `${value.toFixed(unit === 'ms' ? 0 : 1)} ${unit}`;

// 40 text boxes on a grid; the first sits at the page's centre, where the drag takes it.
function texts() {
  const list = [{ id: 'text-centre', x: 900, y: 1500, width: 600, text: LINES[0], fontSize: 64, fill: '#111111' }];
  for (let i = 1; i < 40; i++) {
    list.push({ id: `text-${i}`, x: 80 + (i % 4) * 580, y: 80 + Math.floor(i / 4) * 300, width: 520, text: LINES[i % LINES.length].repeat(2), fontSize: 44, fill: '#1f2937' });
  }
  return list;
}

// A noisy picture, so that decoding it costs what a real page costs.
function writePagePicture(path) {
  execFileSync('/usr/bin/python3', ['-c', `
import numpy as np, sys
from PIL import Image
rng = np.random.default_rng(7)
base = rng.integers(0, 255, (${PAGE.height / 8}, ${PAGE.width / 8}, 3), dtype=np.uint8)
Image.fromarray(base).resize((${PAGE.width}, ${PAGE.height}), Image.BICUBIC).save(sys.argv[1])
`, path]);
}

// The bench's page, picture and texts written into a made project; answers the picture's path.
function shapeProject(project) {
  const picture = join(project.workDir, 'inpainted.png');
  writePagePicture(picture);
  const document = JSON.parse(readFileSync(project.projectJsonPath, 'utf8'));
  document.document = { ...(document.document ?? {}), width: PAGE.width, height: PAGE.height };
  document.canvas = {
    tag: 'Frame', width: PAGE.width, height: PAGE.height,
    children: [
      { tag: 'Image', id: 'editor-image', url: picture, x: 0, y: 0, width: PAGE.width, height: PAGE.height, locked: true, editable: false, draggable: false },
      ...texts().map((text) => ({ tag: 'Text', fontFamily: 'alibaba-puhuiti', lineHeight: text.fontSize * 1.2, textWrap: 'normal', editable: true, draggable: true, ...text })),
    ],
  };
  writeFileSync(project.projectJsonPath, JSON.stringify(document, null, 2));
  return picture;
}

// The floor page and its files, served over loopback by a plain file server.
async function serveFloor(picture) {
  const files = {
    '/index.html': join(HERE, 'floor.html'),
    '/leafer.js': join(FRONTEND, 'node_modules/leafer-ui/dist/web.module.min.js'),
    '/font.woff2': join(FRONTEND, 'public/fonts/editor/alibaba-puhuiti-3-regular.woff2'),
    '/page.png': picture,
  };
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.woff2': 'font/woff2', '.png': 'image/png', '.json': 'application/json' };
  const pageJson = JSON.stringify({ ...PAGE, family: FAMILY, texts: texts().map((t) => ({ ...t, lineHeight: t.fontSize * 1.2, textWrap: 'normal' })) });
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://x').pathname;
    if (path === '/page.json') {
      response.writeHead(200, { 'Content-Type': 'application/json' });
      return response.end(pageJson);
    }
    const file = files[path === '/' ? '/index.html' : path];
    if (!file) {
      response.writeHead(404);
      return response.end();
    }
    response.writeHead(200, { 'Content-Type': types[extname(file)] });
    response.end(readFileSync(file));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { url: `http://127.0.0.1:${server.address().port}/`, stop: () => new Promise((r) => server.close(r)) };
}

// Ready: the scene is built, the picture has arrived and the texts' face is in, two frames later.
// Answers the page's clock at that moment (0 = the navigation's start).
async function readyAt(page, { built, picture }) {
  return page.evaluate(
    ([built, picture, family]) =>
      new Promise((done) => {
        const check = () => {
          const scene = built === 'editor' ? document.querySelector('[data-testid="zoom-mode"]:enabled') : window.__sceneBuilt;
          const image = performance.getEntriesByType('resource').find((entry) => entry.name.includes(picture) && entry.responseEnd > 0);
          if (scene && image && document.fonts.check(`16px "${family}"`, '这')) requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now())));
          else requestAnimationFrame(check);
        };
        check();
      }),
    [built, picture, FAMILY],
  );
}

// Where an open spent its time: each request's start and end, from the navigation's start.
function timeline(page) {
  return page.evaluate(() =>
    performance
      .getEntriesByType('resource')
      .map((e) => `${e.startTime.toFixed(0).padStart(6)} ${e.responseEnd.toFixed(0).padStart(6)} ${decodeURIComponent(e.name).slice(-70)}`)
      .join('\n'),
  );
}

async function editorOpenCold(browser, app, projectId, floor) {
  const ours = [];
  const base = [];
  for (let i = 0; i < ROUNDS; i++) {
    {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'zh-CN' });
      const page = await context.newPage();
      if (process.env.QV_BENCH_TRACE) await page.addInitScript(() => new PerformanceObserver((list) => list.getEntries().forEach((e) => (window.__long ??= []).push(`${e.startTime.toFixed(0)}+${e.duration.toFixed(0)}`))).observe({ type: 'longtask', buffered: true }));
      let profiler;
      if (process.env.QV_BENCH_PROFILE) {
        profiler = await context.newCDPSession(page);
        await profiler.send('Profiler.enable');
        await profiler.send('Profiler.setSamplingInterval', { interval: 200 });
        await profiler.send('Profiler.start');
      }
      await page.goto(`${app.base}editor/${projectId}`);
      ours.push(await readyAt(page, { built: 'editor', picture: 'inpainted.png' }));
      if (profiler) {
        const { profile } = await profiler.send('Profiler.stop');
        const self = new Map();
        const dt = new Map();
        profile.samples.forEach((id, i) => dt.set(id, (dt.get(id) ?? 0) + (profile.timeDeltas[i] ?? 0)));
        for (const node of profile.nodes) {
          const f = node.callFrame;
          const key = `${f.functionName || '(anon)'} ${f.url.split('/').pop()}:${f.lineNumber}`;
          self.set(key, (self.get(key) ?? 0) + (dt.get(node.id) ?? 0) / 1000);
        }
        console.log([...self].sort((a, b) => b[1] - a[1]).slice(0, 25).map(([k, v]) => `${v.toFixed(0).padStart(6)} ms ${k}`).join('\n'));
      }
      if (process.env.QV_BENCH_TRACE) console.log('long tasks', await page.evaluate(() => window.__long?.join(' ')));
      if (process.env.QV_BENCH_TRACE) console.log(await timeline(page));
      await context.close();
    }
    {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      const page = await context.newPage();
      await page.goto(`${floor.url}?build=now`);
      base.push(await readyAt(page, { built: 'floor', picture: 'page.png' }));
      if (process.env.QV_BENCH_TRACE) console.log(await timeline(page));
      await context.close();
    }
  }
  row('open /editor/<id> cold', median(ours), median(base), 'ms');
}

// From a running page: the app on its project list, the floor page without its scene.
async function editorOpenInApp(browser, openPage, projectId, floor) {
  const ours = [];
  const base = [];
  for (let i = 0; i < ROUNDS; i++) {
    {
      const { context, page } = await openPage({ viewport: { width: 1280, height: 800 } });
      await page.getByRole('navigation').waitFor().catch(() => undefined);
      await page.waitForLoadState('networkidle');
      const start = await page.evaluate((id) => {
        const start = performance.now();
        const entry = { usr: null, key: 'editor', idx: 1 };
        history.pushState(entry, '', new URL(`editor/${id}`, document.baseURI).pathname);
        dispatchEvent(new PopStateEvent('popstate', { state: entry }));
        return start;
      }, projectId);
      ours.push((await readyAt(page, { built: 'editor', picture: 'inpainted.png' })) - start);
      await context.close();
    }
    {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      const page = await context.newPage();
      await page.goto(floor.url);
      await page.waitForLoadState('networkidle');
      const start = await page.evaluate(() => {
        const start = performance.now();
        window.buildScene();
        return start;
      });
      base.push((await readyAt(page, { built: 'floor', picture: 'page.png' })) - start);
      await context.close();
    }
  }
  row('open the editor from inside the running app', median(ours), median(base), 'ms');
}

// Frames drawn while the pointer drags a text box for 3 s, and the longest gap between two.
async function dragFrames(page, from) {
  await page.evaluate(() => {
    window.__frames = [];
    const tick = (time) => {
      window.__frames.push(time);
      if (window.__frames.length < 100000 && !window.__stopFrames) requestAnimationFrame(tick);
    };
    window.__stopFrames = false;
    requestAnimationFrame(tick);
  });
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  const end = Date.now() + 3000;
  for (let step = 0; Date.now() < end; step++) {
    await page.mouse.move(from.x + 120 * Math.sin(step / 15), from.y + 80 * Math.cos(step / 20));
    await new Promise((r) => setTimeout(r, 8));
  }
  await page.mouse.up();
  const frames = await page.evaluate(() => {
    window.__stopFrames = true;
    return window.__frames;
  });
  const gaps = frames.slice(1).map((t, i) => t - frames[i]);
  return { perSecond: (frames.length - 1) / ((frames.at(-1) - frames[0]) / 1000), worst: Math.max(...gaps) };
}

async function drag(browser, app, projectId, floor) {
  const ours = [];
  const base = [];
  for (let i = 0; i < Math.min(ROUNDS, 3); i++) {
    {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'zh-CN' });
      const page = await context.newPage();
      await page.goto(`${app.base}editor/${projectId}`);
      await readyAt(page, { built: 'editor', picture: 'inpainted.png' });
      // The drag begins once the editor has settled: the rest of the font catalogue is in.
      await page.waitForFunction(() => document.fonts.check('16px "Long Cang"', '龙') && document.fonts.status === 'loaded', null, { timeout: 120_000 });
      await page.waitForTimeout(1000);
      const box = await page.getByTestId('editor-canvas').boundingBox();
      ours.push(await dragFrames(page, { x: box.x + box.width / 2, y: box.y + box.height / 2 }));
      await context.close();
    }
    {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      const page = await context.newPage();
      await page.goto(`${floor.url}?build=now`);
      await readyAt(page, { built: 'floor', picture: 'page.png' });
      await page.waitForTimeout(1000);
      base.push(await dragFrames(page, { x: 640, y: 400 }));
      await context.close();
    }
  }
  row('drag a text box 3 s: updates/s', median(ours.map((r) => r.perSecond)), median(base.map((r) => r.perSecond)), '/s');
  row('drag a text box 3 s: worst frame', median(ours.map((r) => r.worst)), median(base.map((r) => r.worst)), 'ms');
}

// The renderer's CPU time per minute while the task table polls 200 tasks, against a blank page.
async function taskTable(openPage, app) {
  const { context, page } = await openPage({ viewport: { width: 1280, height: 800 } });
  const items = Array.from({ length: 200 }, (_, i) => ({ fileName: `page-${i}.png`, sourceLang: 'en', targetLang: 'zh', modelKey: 'standard', ignoreProduct: true, accessToken: 'test-token', imageBytes: [137, 80, 78, 71] }));
  await invoke(page, 'create_cloud_translation_tasks', { request: { items } });
  await waitUntil(async () => (await invoke(page, 'list_translation_tasks', { limit: 500 })).every((task) => ['completed', 'failed'].includes(task.status)), 'the 200 tasks ended', { timeout: 300_000 });
  await page.goto(new URL('tasks', app.base).href);
  await page.waitForLoadState('networkidle');
  const blank = await context.newPage();
  await blank.goto('about:blank');
  const cpu = async (target) => {
    const session = await context.newCDPSession(target);
    await session.send('Performance.enable');
    const read = async () => (await session.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    return { read };
  };
  const [ours, base] = [await cpu(page), await cpu(blank)];
  const [ours0, base0] = [await ours.read(), await base.read()];
  await new Promise((r) => setTimeout(r, POLL_SECONDS * 1000));
  const perMinute = (value) => (value * 1000 * 60) / POLL_SECONDS;
  row('task table, 200 tasks polled: CPU per minute', perMinute((await ours.read()) - ours0), perMinute((await base.read()) - base0), 'ms');
  await context.close();
}

const only = process.env.QV_BENCH_ONLY;
if (only && !/cold|inapp|drag|table/.test(only)) process.exit(0);
// Small results keep the 200 tasks of the table row quick.
const smallResults = { task_plan: { statuses: [], final: 'success', pollAfterMs: 100, artifact: { width: 64, height: 64 } } };
await withApp({ projects: ['page.png'], cloudState: smallResults }, async ({ app, browser, projects: [project], openPage }) => {
  const picture = shapeProject(project);
  const floorPicture = join(app.dataDir, 'floor-page.png');
  copyFileSync(picture, floorPicture);
  const floor = await serveFloor(floorPicture);
  try {
    if (!only || only.includes('cold')) await editorOpenCold(browser, app, project.id, floor);
    if (!only || only.includes('inapp')) await editorOpenInApp(browser, openPage, project.id, floor);
    if (!only || only.includes('drag')) await drag(browser, app, project.id, floor);
    if (!only || only.includes('table')) await taskTable(openPage, app);
  } finally {
    await floor.stop();
  }
});
