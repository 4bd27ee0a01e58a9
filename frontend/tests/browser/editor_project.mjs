// Translated pages made by the application's cloud engine against the substitute cloud service on
// loopback: the backend's own flow downloads the result and writes the project.
import { spawn } from 'node:child_process';
import { mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { startServeMode } from './serve_app.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');

async function startFakeCloud() {
  const child = spawn('/usr/bin/python3', [join(root, 'tests/fakes/cloud_service/server.py')], { stdio: ['pipe', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).on('line', (line) => {
      const match = /^listening (\S+)$/.exec(line);
      if (match) resolve(match[1]);
    });
    child.on('exit', (code) => reject(new Error(`the cloud stand-in ended with ${code}`)));
  });
  // Result pages of 900 × 1200 pixels, finished at the first poll.
  await fetch(`${url}/__control/state`, {
    method: 'POST',
    body: JSON.stringify({ task_plan: { statuses: [], final: 'success', pollAfterMs: 100, artifact: { width: 900, height: 1200 } } }),
  });
  return { url, stop: () => child.stdin.end() };
}

// Debian's python3 stands in for the downloaded runtime; the backend renders covers with it.
function installRuntime(home) {
  const interpreter = join(home, 'programdata', 'com.quorvin.translate', 'runtime', 'envs', 'quorvin-translate', 'bin', 'python3');
  mkdirSync(dirname(interpreter), { recursive: true });
  symlinkSync('/usr/bin/python3', interpreter);
}

export async function startEditorApp() {
  const cloud = await startFakeCloud();
  const app = await startServeMode({
    env: { QUORVIN_CLOUD_API_BASE_URL_ZH_CN: cloud.url, QUORVIN_CLOUD_API_BASE_URL_INTL: cloud.url },
    prepare: (home) => {
      installRuntime(home);
      writeFileSync(join(home, 'dialogs.json'), '{}');
    },
    args: (home) => ['--dialog-script', join(home, 'dialogs.json')],
  });
  return { app, cloud, script: join(app.home, 'dialogs.json') };
}

export async function invoke(page, cmd, args = {}) {
  return page.evaluate(([c, a]) => window.__QUORVIN_SHELL__.invoke(c, a), [cmd, args]);
}

// One finished cloud task per name; answers their projects in the same order.
export async function makeProjects(page, names) {
  const png = [...Buffer.from('89504e470d0a1a0a', 'hex')];
  const items = names.map((fileName) => ({
    fileName, sourceLang: 'en', targetLang: 'zh', modelKey: 'standard', ignoreProduct: true, accessToken: 'test-token', imageBytes: png,
  }));
  const tasks = await invoke(page, 'create_cloud_translation_tasks', { request: { items } });
  const projects = [];
  for (const task of tasks) {
    const end = Date.now() + 60_000;
    for (;;) {
      const now = await invoke(page, 'get_translation_task', { taskId: task.id });
      if (now.status === 'completed') break;
      if (now.status === 'failed' || Date.now() > end) throw new Error(`cloud task ${now.status}: ${now.errorMessage}`);
      await new Promise((resolve) => setTimeout(resolve, 300));
    }
    projects.push(await invoke(page, 'get_project_for_task', { taskId: task.id }));
  }
  return projects;
}
