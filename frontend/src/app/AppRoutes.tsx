import { lazy, Suspense, useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { Route, Routes } from 'react-router';
import { desktopShell } from '../backend/shell';
import { loadEditorCode, startEditorLoad } from '../editor/project/earlyLoad';
import { syncWindowTitle } from '../chrome/languageSync';
import { whenIdle } from '../ui/whenIdle';
import { MainLayout } from './MainLayout';

// The editor and its panels, and the task page, are chunks of their own, so the first paint of the
// main views never waits for them. A page load on an editor's address reads the project and asks for the editor and
// the canvas library at once, while the start-up gate is decided.
const loadEditorPage = () => import('../views/editor/EditorPage');
const editorProjectId = (() => {
  const found = /\/editor\/([^/]+)\/?$/.exec(window.location.pathname);
  try {
    return found ? decodeURIComponent(found[1]) : undefined;
  } catch {
    return undefined;
  }
})();
const warmEditor = () => {
  loadEditorPage().catch(() => undefined);
  loadEditorCode();
};
if (editorProjectId) {
  startEditorLoad(editorProjectId, desktopShell()?.assetBase ?? '');
  warmEditor();
}
const EditorPage = lazy(() => loadEditorPage().then((module) => ({ default: module.EditorPage })));
const TaskPage = lazy(() => import('../views/task/TaskPage').then((module) => ({ default: module.TaskPage })));

export function AppRoutes() {
  const { i18n } = useTranslation();
  const language = i18n.language;
  useEffect(() => {
    void syncWindowTitle(language);
  }, [language]);
  // Opened elsewhere, the app loads the editor's code once its first view is up and the webview idle,
  // so that opening a page from inside the app waits only for the page.
  useEffect(() => whenIdle(warmEditor), []);

  // The task page waits for its chunk in the one boundary that is already shown: a navigation keeps the
  // view it leaves until the page is in, where a boundary of its own would blank the window meanwhile.
  return (
    <Suspense fallback={null}>
      <Routes>
        <Route path="/" element={<MainLayout />} />
        <Route path="/task/:taskId" element={<TaskPage />} />
        {/* "/task/" without an id reaches the task page's invalid-task screen. */}
        <Route path="/task" element={<TaskPage />} />
        <Route
          path="/editor/:projectId"
          element={
            <Suspense fallback={null}>
              <EditorPage />
            </Suspense>
          }
        />
        <Route path="*" element={null} />
      </Routes>
    </Suspense>
  );
}
