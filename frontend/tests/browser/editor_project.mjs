// Translated pages made by the application's cloud engine against the development cloud: the
// backend's own flow downloads each result and writes its project; pages open on them in Chromium.
import { invoke, launchBrowser, openApp, startApp, startDevCloud } from './harness.mjs';

// The app with one finished project per name (in that order), its cloud and Chromium.
export async function startEditorApp(names, dialogScript) {
  const cloud = await startDevCloud();
  // Result pages of 900 × 1200 pixels, finished at the first poll.
  await cloud.setState({ task_plan: { statuses: [], final: 'success', pollAfterMs: 100, artifact: { width: 900, height: 1200 } } });
  const app = await startApp({ cloud, dialogScript });
  const browser = await launchBrowser();
  const env = {
    app,
    cloud,
    openPage: (options) => openApp(browser, app, { cloud, ...options }),
    // A new page at a project's editor, once it can be used. The router keeps its own state under
    // `usr`, as a navigation with state from another view would.
    async openEditor(projectId, { viewport, state } = {}) {
      const { page } = await env.openPage({ viewport });
      await page.evaluate(({ id, state }) => {
        const entry = { usr: state ?? null, key: 'editor', idx: 1 };
        history.pushState(entry, '', new URL(`editor/${id}`, document.baseURI).pathname);
        dispatchEvent(new PopStateEvent('popstate', { state: entry }));
      }, { id: projectId, state });
      await page.getByRole('toolbar').waitFor();
      await page.getByTestId('zoom-mode').and(page.locator(':enabled')).waitFor();
      return page;
    },
    async stop() {
      await browser.close();
      await app.stop();
      await cloud.stop();
    },
  };
  try {
    const { context, page } = await env.openPage();
    env.projects = await makeProjects(page, names);
    await context.close();
    return env;
  } catch (error) {
    await env.stop();
    throw error;
  }
}

// One finished cloud task per name; answers their projects in the same order.
async function makeProjects(page, names) {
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
