// Browser-test harness: the application in serve mode with fresh data folders, the development
// cloud on a free port, a dialog script, and Debian's Chromium. withApp starts them for one test,
// withAppForFile for all the tests of a file. The engine's services listen on fixed ports, so one
// app runs at a time and the files run one after another (npm run test:browser).
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, extname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const REPO = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const CLOUD_SERVER = join(REPO, 'tests/fakes/cloud_service/server.py');
const APP = process.env.QV_APP ?? join(REPO, 'build/release/src/app/QuorvinTranslate');
// The page's built-in cloud service, the one the backend defaults to as well; tests route it (and
// no other host, so a page that calls another service fails) to the development cloud.
const CLOUD_DEFAULTS = JSON.parse(readFileSync(join(REPO, 'frontend/src/cloud/cloudDefaults.json'), 'utf8'));
export const PAGE_CLOUD_HOST = new URL(CLOUD_DEFAULTS.apiBaseUrl).origin;

const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

function firstLine(child, pattern, what) {
  return new Promise((resolvePromise, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.on('line', (line) => {
      const match = pattern.exec(line);
      if (match) resolvePromise(match[1]);
    });
    child.on('exit', (code) => reject(new Error(`${what} ended with ${code} before it was ready`)));
    // A program that could not be started ends with no exit.
    child.on('error', (error) => reject(new Error(`${what} did not start: ${error.message}`)));
  });
}

function ended(child) {
  const over = child.pid === undefined || child.exitCode !== null || child.signalCode !== null;
  return over ? Promise.resolve() : new Promise((r) => child.on('exit', r));
}

// The development cloud. With publishBundle it builds and publishes a runtime bundle first.
async function startDevCloud({ publishBundle = false } = {}) {
  const args = [CLOUD_SERVER, '--port', '0', ...(publishBundle ? ['--publish-runtime-bundle'] : [])];
  const child = spawn('/usr/bin/python3', args, { stdio: ['pipe', 'pipe', 'inherit'] });
  const url = await firstLine(child, /^listening (\S+)$/, 'the development cloud');
  const control = async (method, name, body) => {
    const response = await fetch(`${url}/__control/${name}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    return response.json();
  };
  return {
    url,
    control,
    state: () => control('GET', 'state'),
    setState: (sections) => control('POST', 'state', sections),
    requests: () => control('GET', 'requests'),
    async stop() {
      child.stdin.end();
      await ended(child);
    },
  };
}

// The application in serve mode in a fresh home, on the given cloud.
async function startApp({ cloud, runtime, dialogScript, args, env: extraEnv }) {
  const home = mkdtempSync(join(tmpdir(), 'qv-browser-'));
  const programData = join(home, 'programdata');
  const dataDir = join(programData, 'com.quorvin.translate');
  const script = join(home, 'dialogs.json');
  const env = {
    ...process.env,
    HOME: home,
    PROGRAMDATA: programData,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_RUNTIME_DIR: home,
    QUORVIN_SERVE_TOKEN: '',
    QUORVIN_CLOUD_API_BASE_URL_ZH_CN: cloud.url,
    QUORVIN_CLOUD_API_BASE_URL_INTL: cloud.url,
    ...extraEnv,
  };
  // The services may still be writing into the data folder as it goes.
  const removeHome = () => rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  let child;
  try {
    if (runtime === 'installed') {
      const interpreter = join(dataDir, 'runtime/envs/quorvin-translate/bin/python3');
      mkdirSync(dirname(interpreter), { recursive: true });
      symlinkSync('/usr/bin/python3', interpreter);
    }
    writeFileSync(script, JSON.stringify(dialogScript));
    child = spawn(APP, ['--serve', '--dialog-script', script, ...args], { env, stdio: ['ignore', 'pipe', 'inherit'] });
    const url = await firstLine(child, /^serving (\S+)$/, 'the application');
    const readText = (path) => (existsSync(path) ? readFileSync(path, 'utf8') : '');
    return {
      url,
      origin: new URL(url).origin,
      dataDir,
      appLog: () => readText(join(dataDir, 'logs/app.log')),
      dataFile: (name) => readText(join(dataDir, name)),
      // The app reads the script at every dialog, so a new one answers the next calls.
      setDialogScript: (next) => writeFileSync(script, JSON.stringify(next)),
      // What the scripted dialogs and the opener were asked, one record per call.
      dialogLog: () =>
        readText(script + '.log')
          .split('\n')
          .filter((line) => line !== '')
          .map((line) => JSON.parse(line)),
      async stop() {
        child.kill('SIGTERM');
        await ended(child);
        removeHome();
      },
    };
  } catch (error) {
    child?.kill('SIGTERM');
    if (child) await ended(child);
    removeHome();
    throw error;
  }
}

// The one way tests start the application: a development cloud, the app in serve mode on it in
// a fresh home, Chromium, and one finished cloud project per name in `projects`. The body gets
// { app, cloud, browser, projects, openPage, openEditor }; all of it stops after the body, also
// when the start or the body fails.
//   args, env: more command-line arguments; variables added to the app's own or overriding them.
//   runtime: 'installed' uses Debian's python3 as the installed runtime (the quick start);
//     'missing' leaves the first-run setup to do.
//   publishBundle: the cloud builds and publishes a runtime bundle first.
//   cloudState: sections of the cloud's state set before the app starts.
//   dialogScript: the scripted dialogs' first answers (app.setDialogScript replaces them).
//   prepare(run): runs with the body's argument before the body, once the projects are made.
export async function withApp(options, body) {
  const { args = [], env = {}, runtime = 'installed', publishBundle = false, cloudState, dialogScript = {}, projects = [], prepare } = options;
  const cloud = await startDevCloud({ publishBundle });
  let app;
  let browser;
  let bodyFailed = true;
  try {
    // Result pages of 900 × 1200 pixels, finished at the first poll.
    if (projects.length > 0) {
      await cloud.setState({ task_plan: { statuses: [], final: 'success', pollAfterMs: 100, artifact: { width: 900, height: 1200 } } });
    }
    if (cloudState) await cloud.setState(cloudState);
    app = await startApp({ cloud, runtime, dialogScript, args, env });
    browser = await launchBrowser();
    const openPage = (pageOptions) => openApp(browser, app, { cloud, ...pageOptions });
    const run = {
      app,
      cloud,
      browser,
      projects: await makeProjects(openPage, projects),
      openPage,
      openEditor: (projectId, editorOptions) => openEditor(openPage, projectId, editorOptions),
    };
    await prepare?.(run);
    await body(run);
    bodyFailed = false;
  } finally {
    // Each part stops even when one before it fails, so no process outlives the test. A failed
    // stop fails a passing test; after a failure it is only logged, so the test's own error stays.
    const failures = [];
    for (const stop of [() => browser?.close(), () => app?.stop(), () => cloud.stop()]) {
      await Promise.resolve().then(stop).catch((error) => failures.push(error));
    }
    if (bodyFailed) for (const error of failures) console.error('withApp stop:', error);
    else if (failures.length > 0) throw failures[0];
  }
}

// withApp for all the tests of a file, for files whose tests would otherwise spend most of their
// time starting apps: started before the first test, stopped after the last. Answers the body's
// argument, filled in once the app runs. The file's own `before` hooks run alongside the start,
// so what needs the app belongs in `prepare`.
export function withAppForFile(options) {
  const run = {};
  let release;
  let running;
  before(
    () =>
      new Promise((started, failed) => {
        running = withApp(options, (ready) => {
          Object.assign(run, ready);
          started();
          return new Promise((done) => (release = done));
        });
        running.catch(failed);
      }),
  );
  after(async () => {
    release?.();
    await running;
  });
  return run;
}

// A new browser context (its own storage) on the app's page, with the page's cloud addresses
// answered by the development cloud. beforeLoad(context) adds the test's own routes and scripts.
async function openApp(browser, app, { cloud, locale = 'zh-CN', colorScheme = 'light', viewport, beforeLoad } = {}) {
  const context = await browser.newContext({ locale, colorScheme, viewport: viewport ?? { width: 1100, height: 720 } });
  await context.route(`${PAGE_CLOUD_HOST}/**`, async (route) => {
    const target = new URL(route.request().url());
    const path = target.pathname.replace(/^\/api(?=\/)/, '') + target.search;
    try {
      const response = await route.fetch({ url: cloud.url + path });
      await route.fulfill({ response });
    } catch (error) {
      // A request still on its way when the test closes the page has nowhere to be answered.
      if (!/disposed|closed/i.test(String(error))) throw error;
    }
  });
  await beforeLoad?.(context);
  const page = await context.newPage();
  await page.goto(app.url);
  // The token visit lands on the app's per-launch base path; later addresses are made under it.
  app.base = new URL('./', page.url()).href;
  return { context, page };
}

// A new page at a project's editor, once it can be used.
async function openEditor(openPage, projectId, { viewport, state } = {}) {
  const { page } = await openPage({ viewport });
  await goToEditor(page, projectId, state);
  return page;
}

// An open page goes to a project's editor from inside the app and waits until it can be used. The
// router keeps its own state under `usr`, as a navigation with state from another view would.
export async function goToEditor(page, projectId, state) {
  await page.evaluate(
    ({ id, state }) => {
      const entry = { usr: state ?? null, key: 'editor', idx: 1 };
      history.pushState(entry, '', new URL(`editor/${id}`, document.baseURI).pathname);
      dispatchEvent(new PopStateEvent('popstate', { state: entry }));
    },
    { id: projectId, state },
  );
  await page.getByRole('toolbar').waitFor();
  await page.getByTestId('zoom-mode').and(page.locator(':enabled')).waitFor();
}

// One finished cloud task per name, made by the backend's own cloud flow, which downloads each
// result and writes its project; answers their projects in the same order.
async function makeProjects(openPage, names) {
  if (names.length === 0) return [];
  const { context, page } = await openPage();
  try {
    const png = [...Buffer.from('89504e470d0a1a0a', 'hex')];
    const items = names.map((fileName) => ({
      fileName,
      sourceLang: 'en',
      targetLang: 'zh',
      modelKey: 'standard',
      ignoreProduct: true,
      accessToken: 'test-token',
      imageBytes: png,
    }));
    const tasks = await invoke(page, 'create_cloud_translation_tasks', { request: { items } });
    const projects = [];
    for (const task of tasks) {
      const done = await waitUntil(async () => {
        const now = await invoke(page, 'get_translation_task', { taskId: task.id });
        return now.status === 'completed' || now.status === 'failed' ? now : null;
      }, `cloud task ${task.id} ended`);
      if (done.status === 'failed') throw new Error(`cloud task failed: ${done.errorMessage}`);
      projects.push(await invoke(page, 'get_project_for_task', { taskId: task.id }));
    }
    return projects;
  } finally {
    await context.close();
  }
}

export function launchBrowser() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_FLAGS });
}

// A backend command, called as the page calls it.
export const invoke = (page, cmd, args = {}) => page.evaluate(([c, a]) => window.__QUORVIN_SHELL__.invoke(c, a), [cmd, args]);

// Asks check (it may be async) until it answers something truthy, and answers that; seen() tells
// the last state in the failure.
export async function waitUntil(check, what, { timeout = 60_000, seen } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting until ${what}${seen ? `: ${await seen()}` : ''}`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml', '.webp': 'image/webp', '.woff2': 'font/woff2' };

// The built page as a plain file server would serve it: no shell object, index.html for any
// address that is no file.
export async function serveStatic(folder) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    let file = join(folder, path);
    if (!file.startsWith(folder) || !existsSync(file) || path.endsWith('/')) file = join(folder, 'index.html');
    response.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { url: `http://127.0.0.1:${server.address().port}/`, stop: () => new Promise((r) => server.close(r)) };
}

export const BUILT_PAGE = process.env.QV_FRONTEND_DIST ?? join(dirname(dirname(dirname(APP))), 'frontend/dist');
