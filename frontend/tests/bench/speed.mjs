// Speed of the editor and the page against their floors, side by side in one run (medians):
//   editor open cold and from inside the running app, against the canvas library alone drawing the
//   same picture, texts and font; a text box dragged for 3 s, against the same drag on the floor;
//   the task table with 200 tasks polled (its CPU and its renders per unchanged poll), against a
//   bare page making the same poll; one local page from its task's creation to its completion,
//   against the pipeline's own run with the same arguments and the same warm services.
// Run it through scripts/bench-speed.sh (which also measures the window's start); the page and the
// executable are those of build/release.
//   QV_BENCH_ROUNDS (default 5), QV_BENCH_POLL_SECONDS (default 60), QV_BENCH_ONLY (rows to run:
//   cold, inapp, drag, table, pipeline, window);
//   QV_BENCH_TRACE=1 prints each cold open's requests and long tasks, QV_BENCH_PROFILE=1 its hottest
//   functions and its main thread's traced events by self time (those of the open from inside the app too,
//   and of the polled task table beside its floor's, with the commands the table sent).
import { execFileSync, spawn } from 'node:child_process';
import { copyFileSync, existsSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, writeFileSync } from 'node:fs';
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
  const ratio = floor === 0 ? (ours === 0 ? '1.00x' : '-') : `${(ours / floor).toFixed(2)}x`;
  console.log(`${name.padEnd(44)} ${fmt(ours, unit).padStart(16)}   floor ${fmt(floor, unit).padStart(16)}   ${ratio}`);
}
const fmt = (value, unit) => `${value.toFixed(unit === 'ms' ? 0 : unit === '' ? 2 : 1)} ${unit}`;

// 40 text boxes on a grid; the first covers the page's centre, where the drag takes it (a press beside
// it would draw a selection area instead).
function texts() {
  const list = [{ id: 'text-centre', x: 900, y: 1562, width: 600, text: LINES[0], fontSize: 64, fill: '#111111' }];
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

// Ready: the scene is built, the picture is painted on the canvas and the texts' face is in, two
// frames later. Answers the page's clock at that moment (0 = the navigation's start).
// The picture is noise and the rest of the page grey, white or dark text: the picture counts as
// painted when most points of a grid around the canvas's middle are coloured. The same check on
// both sides, without a hook in either page.
async function readyAt(page, { built }) {
  return page.evaluate(
    ([built, family]) =>
      new Promise((done) => {
        // A canvas of the view's size holds the picture; the library may stack a clear one above it.
        const painted = () => {
          const canvases = [...document.querySelectorAll('canvas')];
          const largest = Math.max(0, ...canvases.map((c) => c.width * c.height));
          return largest > 0 && canvases.some((canvas) => canvas.width * canvas.height === largest && coloured(canvas));
        };
        // Read through a scratch canvas of the bench's own: reading the page's canvas itself could
        // make the browser move it off the GPU and change what is measured.
        const scratch = document.createElement('canvas').getContext('2d', { willReadFrequently: true });
        const coloured = (canvas) => {
          const side = Math.floor(Math.min(canvas.width, canvas.height) / 5);
          if (side === 0) return false;
          scratch.canvas.width = side;
          scratch.canvas.height = side;
          scratch.drawImage(canvas, Math.floor((canvas.width - side) / 2), Math.floor((canvas.height - side) / 2), side, side, 0, 0, side, side);
          const pixels = scratch.getImageData(0, 0, side, side).data;
          const step = Math.max(1, Math.floor(side / 8));
          let colouredPoints = 0;
          let points = 0;
          for (let y = 0; y < side; y += step) {
            for (let x = 0; x < side; x += step) {
              const i = (y * side + x) * 4;
              points += 1;
              if (Math.max(pixels[i], pixels[i + 1], pixels[i + 2]) - Math.min(pixels[i], pixels[i + 1], pixels[i + 2]) > 24) colouredPoints += 1;
            }
          }
          return colouredPoints > points / 2;
        };
        const check = () => {
          const scene = built === 'editor' ? document.querySelector('[data-testid="zoom-mode"]:enabled') : window.__sceneBuilt;
          if (scene && document.fonts.check(`16px "${family}"`, '这') && painted()) requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now())));
          else requestAnimationFrame(check);
        };
        check();
      }),
    [built, FAMILY],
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

// With QV_BENCH_PROFILE, samples a page's main thread; print() shows its hottest functions by self time.
async function profile(context, page) {
  if (!process.env.QV_BENCH_PROFILE) return undefined;
  const profiler = await context.newCDPSession(page);
  await profiler.send('Profiler.enable');
  await profiler.send('Profiler.setSamplingInterval', { interval: 200 });
  await profiler.send('Profiler.start');
  return {
    async print(side) {
      const { profile } = await profiler.send('Profiler.stop');
      const self = new Map();
      const dt = new Map();
      profile.samples.forEach((id, i) => dt.set(id, (dt.get(id) ?? 0) + (profile.timeDeltas[i] ?? 0)));
      for (const node of profile.nodes) {
        const f = node.callFrame;
        const key = `${f.functionName || '(anon)'} ${f.url.split('/').pop()}:${f.lineNumber}`;
        self.set(key, (self.get(key) ?? 0) + (dt.get(node.id) ?? 0) / 1000);
      }
      console.log(`${side}:\n${[...self].sort((a, b) => b[1] - a[1]).slice(0, 25).map(([k, v]) => `${v.toFixed(0).padStart(6)} ms ${k}`).join('\n')}`);
    },
  };
}

// A trace's complete events of the page's renderer main thread, in order: the thread that ran the
// page's scripts (the browser's own pages have threads too).
function pageMainThread(trace, page) {
  const { traceEvents } = JSON.parse(trace.toString());
  const mains = new Set(traceEvents.filter((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain').map((e) => `${e.pid}:${e.tid}`));
  const byThread = new Map();
  for (const e of traceEvents) {
    const key = `${e.pid}:${e.tid}`;
    if (e.ph !== 'X' || !mains.has(key)) continue;
    if (!byThread.has(key)) byThread.set(key, []);
    byThread.get(key).push(e);
  }
  const origin = new URL(page.url()).origin;
  const ranPage = (list) => list.some((e) => String(e.args?.data?.url ?? '').startsWith(origin));
  const events = [...byThread.values()].filter(ranPage).sort((a, b) => b.length - a.length)[0] ?? [];
  return events.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
}

// With QV_BENCH_PROFILE, traces a page's main thread while the pointer drags; done() answers the CPU
// time of the task that handled the press and of the one that handled the release, in ms.
async function traceDragTasks(browser, page) {
  if (!process.env.QV_BENCH_PROFILE) return undefined;
  await browser.startTracing(page, { categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline'] });
  return {
    async done() {
      const events = pageMainThread(await browser.stopTracing(), page);
      const tasks = events.filter((e) => e.name === 'RunTask');
      const cpu = (type) => {
        const dispatch = events.find((e) => e.name === 'EventDispatch' && e.args?.data?.type === type);
        const task = dispatch && tasks.findLast((t) => t.ts <= dispatch.ts && dispatch.ts < t.ts + t.dur);
        return task ? (task.tdur ?? task.dur) / 1000 : NaN;
      };
      return { press: cpu('pointerdown'), release: cpu('pointerup') };
    },
  };
}

// With QV_BENCH_PROFILE, traces a page's open; summary() shows the page's renderer main thread's
// events by self time (layout, style, paint, script per file, GC) up to the moment it is called.
async function traceOpen(browser, page) {
  if (!process.env.QV_BENCH_PROFILE) return undefined;
  await browser.startTracing(page, { categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8', 'blink.user_timing'] });
  return {
    async summary(side) {
      const events = pageMainThread(await browser.stopTracing(), page);
      const self = new Map();
      const stack = [];
      const label = (e) => {
        const url = e.args?.data?.url ?? e.args?.data?.stackTrace?.[0]?.url;
        return ['FunctionCall', 'EvaluateScript', 'v8.compile', 'v8.compileModule', 'v8.evaluateModule'].includes(e.name) && url ? `${e.name} ${url.split('/').pop()}` : e.name;
      };
      for (const e of events) {
        while (stack.length && stack.at(-1).ts + stack.at(-1).dur <= e.ts) stack.pop();
        const parent = stack.at(-1);
        if (parent) self.set(label(parent), (self.get(label(parent)) ?? 0) - e.dur);
        self.set(label(e), (self.get(label(e)) ?? 0) + e.dur);
        stack.push(e);
      }
      const top = [...self].filter(([, v]) => v > 5000).sort((a, b) => b[1] - a[1]).slice(0, 25);
      console.log(`${side} trace (self ms):\n${top.map(([k, v]) => `${(v / 1000).toFixed(0).padStart(6)} ${k}`).join('\n')}`);
    },
  };
}

// The main thread's busy time of a page's renderer so far, in ms: the cold open's CPU, which a loaded
// machine stretches less than its wall time.
async function mainThreadClock(context, page) {
  const session = await context.newCDPSession(page);
  await session.send('Performance.enable');
  return async () => (await session.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value * 1000;
}

async function editorOpenCold(browser, app, projectId, floor) {
  const ours = [];
  const base = [];
  const oursCpu = [];
  const baseCpu = [];
  for (let i = 0; i < ROUNDS; i++) {
    {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'zh-CN' });
      const page = await context.newPage();
      if (process.env.QV_BENCH_TRACE) await page.addInitScript(() => new PerformanceObserver((list) => list.getEntries().forEach((e) => (window.__long ??= []).push(`${e.startTime.toFixed(0)}+${e.duration.toFixed(0)}`))).observe({ type: 'longtask', buffered: true }));
      const profiled = await profile(context, page);
      const cpu = await mainThreadClock(context, page);
      const traced = await traceOpen(browser, page);
      await page.goto(`${app.base}editor/${projectId}`);
      ours.push(await readyAt(page, { built: 'editor' }));
      oursCpu.push(await cpu());
      await traced?.summary('editor');
      await profiled?.print('editor');
      if (process.env.QV_BENCH_TRACE) console.log('long tasks', await page.evaluate(() => window.__long?.join(' ')));
      if (process.env.QV_BENCH_TRACE) console.log(await timeline(page));
      await context.close();
    }
    {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      const page = await context.newPage();
      const profiled = await profile(context, page);
      const cpu = await mainThreadClock(context, page);
      const traced = await traceOpen(browser, page);
      await page.goto(`${floor.url}?build=now`);
      base.push(await readyAt(page, { built: 'floor' }));
      baseCpu.push(await cpu());
      await traced?.summary('floor');
      await profiled?.print('floor');
      if (process.env.QV_BENCH_TRACE) console.log(await timeline(page));
      await context.close();
    }
  }
  row('open /editor/<id> cold', median(ours), median(base), 'ms');
  row('open /editor/<id> cold: main thread busy', median(oursCpu), median(baseCpu), 'ms');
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
      const traced = await traceOpen(browser, page);
      const start = await page.evaluate((id) => {
        const start = performance.now();
        const entry = { usr: null, key: 'editor', idx: 1 };
        history.pushState(entry, '', new URL(`editor/${id}`, document.baseURI).pathname);
        dispatchEvent(new PopStateEvent('popstate', { state: entry }));
        return start;
      }, projectId);
      ours.push((await readyAt(page, { built: 'editor' })) - start);
      await traced?.summary('editor in the app');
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
      base.push((await readyAt(page, { built: 'floor' })) - start);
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
  const oursTasks = [];
  const baseTasks = [];
  for (let i = 0; i < Math.min(ROUNDS, 3); i++) {
    {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'zh-CN' });
      const page = await context.newPage();
      await page.goto(`${app.base}editor/${projectId}`);
      await readyAt(page, { built: 'editor' });
      // The drag begins once the editor has settled: the rest of the font catalogue is in.
      await page.waitForFunction(() => document.fonts.check('16px "Long Cang"', '龙') && document.fonts.status === 'loaded', null, { timeout: 120_000 });
      await page.waitForTimeout(1000);
      const box = await page.getByTestId('editor-canvas').boundingBox();
      const traced = await traceDragTasks(browser, page);
      ours.push(await dragFrames(page, { x: box.x + box.width / 2, y: box.y + box.height / 2 }));
      oursTasks.push(await traced?.done());
      await context.close();
    }
    {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      const page = await context.newPage();
      await page.goto(`${floor.url}?build=now`);
      await readyAt(page, { built: 'floor' });
      await page.waitForTimeout(1000);
      const traced = await traceDragTasks(browser, page);
      base.push(await dragFrames(page, { x: 640, y: 400 }));
      baseTasks.push(await traced?.done());
      await context.close();
    }
  }
  row('drag a text box 3 s: updates/s', median(ours.map((r) => r.perSecond)), median(base.map((r) => r.perSecond)), '/s');
  row('drag a text box 3 s: worst frame', median(ours.map((r) => r.worst)), median(base.map((r) => r.worst)), 'ms');
  if (process.env.QV_BENCH_PROFILE) {
    for (const end of ['press', 'release']) row(`drag: CPU of the ${end}'s task`, median(oursTasks.map((t) => t[end])), median(baseTasks.map((t) => t[end])), 'ms');
  }
}

// The renderer's CPU time per minute while the task table polls 200 tasks, against a bare page
// making the same poll (the table's interval and list size).
const taskListSource = readFileSync(join(FRONTEND, 'src/views/tasks/useTaskList.ts'), 'utf8');
const TASK_POLL_MS = Number(taskListSource.match(/REFRESH_MS = (\d+)/)[1]);
const TASK_LIST_LIMIT = Number(taskListSource.match(/LIST_LIMIT = (\d+)/)[1]);
async function taskTable(openPage, app) {
  const { context, page } = await openPage({ viewport: { width: 1280, height: 800 } });
  const items = Array.from({ length: 200 }, (_, i) => ({ fileName: `page-${i}.png`, sourceLang: 'en', targetLang: 'zh', modelKey: 'standard', ignoreProduct: true, accessToken: 'test-token', imageBytes: [137, 80, 78, 71] }));
  await invoke(page, 'create_cloud_translation_tasks', { request: { items } });
  await waitUntil(async () => (await invoke(page, 'list_translation_tasks', { limit: 500 })).every((task) => ['completed', 'failed'].includes(task.status)), 'the 200 tasks ended', { timeout: 300_000 });
  // Every poll of the list is a request; every change the table's rows take after one is a render.
  let polls = 0;
  const commands = new Map();
  page.on('request', (request) => {
    if (!request.url().endsWith('/__shell/invoke')) return;
    const { cmd } = JSON.parse(request.postData() ?? '{}');
    commands.set(cmd, (commands.get(cmd) ?? 0) + 1);
    if (cmd === 'list_translation_tasks') polls++;
  });
  await page.goto(new URL('?section=tasks', app.base).href);
  await page.waitForLoadState('networkidle');
  await page.locator('table tbody tr').first().waitFor();
  await page.evaluate(() => {
    window.__renders = 0;
    new MutationObserver(() => window.__renders++).observe(document.querySelector('table'), { subtree: true, childList: true, characterData: true, attributes: true });
  });
  const polls0 = polls;
  // The floor: a page of the same origin that polls the same list as often and reads its answer.
  const blank = await context.newPage();
  const floorUrl = new URL('__floor', app.base).href;
  await blank.route(floorUrl, (route) => route.fulfill({ contentType: 'text/html', body: `<!doctype html><script>
    const poll = () => fetch('__shell/invoke', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ cmd: 'list_translation_tasks', args: { limit: ${TASK_LIST_LIMIT} } }) }).then((r) => r.text()).then(JSON.parse);
    poll();
    setInterval(poll, ${TASK_POLL_MS});
  </script>` }));
  await blank.goto(floorUrl);
  const cpu = async (target) => {
    const session = await context.newCDPSession(target);
    await session.send('Performance.enable');
    const read = async () => (await session.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    return { read };
  };
  const [ours, base] = [await cpu(page), await cpu(blank)];
  const [profiledOurs, profiledBase] = [await profile(context, page), await profile(context, blank)];
  const traced = await traceOpen(context.browser(), page);
  commands.clear();
  const [ours0, base0] = [await ours.read(), await base.read()];
  await new Promise((r) => setTimeout(r, POLL_SECONDS * 1000));
  const [ours1, base1] = [await ours.read(), await base.read()];
  if (process.env.QV_BENCH_PROFILE) console.log('task table commands while polled:', Object.fromEntries(commands));
  await traced?.summary('task table');
  await profiledOurs?.print('task table');
  await profiledBase?.print('task table floor');
  const perMinute = (value) => (value * 1000 * 60) / POLL_SECONDS;
  row('task table, 200 tasks polled: CPU per minute', perMinute(ours1 - ours0), perMinute(base1 - base0), 'ms');
  const unchanged = polls - polls0;
  if (unchanged === 0) throw new Error('the task table did not poll');
  row(`task table: renders per unchanged poll (${unchanged})`, (await page.evaluate(() => window.__renders)) / unchanged, 0, '');
  await context.close();
}

// The pipeline child the application started, as it was started: its arguments and environment.
// Other programs' pipelines share the process list; ours works inside the application's data folder.
async function catchPipeline(dataDir) {
  for (;;) {
    for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
      try {
        const argv = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').slice(0, -1);
        if (!argv.some((arg) => arg.endsWith('run_pipeline.py')) || !argv[argv.indexOf('--work-dir') + 1]?.startsWith(dataDir)) continue;
        const env = Object.fromEntries(readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').filter(Boolean).map((pair) => [pair.slice(0, pair.indexOf('=')), pair.slice(pair.indexOf('=') + 1)]));
        return { argv, env, cwd: readlinkSync(`/proc/${pid}/cwd`) };
      } catch {
        // The process ended while it was read.
      }
    }
    await new Promise((r) => setTimeout(r, 2));
  }
}

// One local page from the task's creation to its completion, against the same pipeline run alone:
// the same arguments, environment and warm services, on a fresh work folder holding the source.
async function pipeline(openPage, app) {
  const { context, page } = await openPage();
  await waitUntil(async () => {
    const status = await invoke(page, 'get_engine_warmup_status');
    if (status.error && !status.warming) await invoke(page, 'start_python_services');
    return status.ready;
  }, 'the engine is ready', { timeout: 420_000 });
  const poster = join(app.dataDir, 'bench-poster.png');
  execFileSync('/usr/bin/python3', ['-c', `
import sys
from PIL import Image, ImageDraw, ImageFont
font = ImageFont.truetype('/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf', 40)
image = Image.new('RGB', (640, 420), (250, 240, 220))
draw = ImageDraw.Draw(image)
draw.text((80, 120), 'HELLO WORLD', fill=(20, 20, 20), font=font)
draw.text((80, 220), 'OPEN DAILY', fill=(150, 30, 30), font=font)
image.save(sys.argv[1])`, poster]);
  const task = async () => {
    const start = performance.now();
    const caught = catchPipeline(app.dataDir);
    const { id } = await invoke(page, 'create_translation_task_from_path', { request: { filePath: poster, sourceLang: 'en', targetLang: 'zh' } });
    for (;;) {
      const { status, errorMessage } = await invoke(page, 'get_translation_task', { taskId: id });
      if (status === 'completed') return { ms: performance.now() - start, child: await caught };
      if (status === 'failed') throw new Error(`the local task failed: ${errorMessage}`);
      await new Promise((r) => setTimeout(r, 10));
    }
  };
  const alone = ({ argv, env, cwd }) => {
    const work = mkdtempSync(join(app.dataDir, 'bench-pipeline-'));
    copyFileSync(poster, join(work, 'source.png'));
    const args = argv.slice(1).map((arg, i, all) => (all[i - 1] === '--work-dir' ? work : arg));
    const start = performance.now();
    return new Promise((done, fail) => {
      const child = spawn(argv[0], args, { env, cwd, stdio: ['ignore', 'ignore', 'pipe'] });
      let errors = '';
      child.stderr.on('data', (chunk) => (errors += chunk));
      child.on('exit', (code) => {
        const ms = performance.now() - start;
        if (code === 0 && existsSync(join(work, 'project.json'))) done(ms);
        else fail(new Error(`the pipeline alone ended with ${code} after ${ms.toFixed(0)} ms, argv ${argv.join(' ')}: ${errors.slice(-2000)}`));
      });
    });
  };
  const { child } = await task(); // warms the services and the page cache for both
  await alone(child);
  const ours = [];
  const base = [];
  for (let i = 0; i < ROUNDS; i++) {
    ours.push((await task()).ms);
    base.push(await alone(child));
  }
  row('one local page: task created -> completed', median(ours), median(base), 'ms');
  await context.close();
}

const only = process.env.QV_BENCH_ONLY;
if (only && !/cold|inapp|drag|table|pipeline/.test(only)) process.exit(0);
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
    if (!only || only.includes('pipeline')) await pipeline(openPage, app);
  } finally {
    await floor.stop();
  }
});
