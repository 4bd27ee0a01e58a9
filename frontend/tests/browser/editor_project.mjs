// Translated pages made by the application's cloud engine against the development cloud: the
// backend's own flow downloads each result and writes its project.
import { startApp, startDevCloud } from './harness.mjs';

export async function startEditorApp(dialogScript) {
  const cloud = await startDevCloud();
  // Result pages of 900 × 1200 pixels, finished at the first poll.
  await cloud.setState({ task_plan: { statuses: [], final: 'success', pollAfterMs: 100, artifact: { width: 900, height: 1200 } } });
  const app = await startApp({ cloud, dialogScript });
  return { app, cloud };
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
