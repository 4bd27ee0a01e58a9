import { afterEach, describe, expect, it } from 'vitest';
import { render } from 'vitest-browser-react';
import { Link, MemoryRouter, Route, Routes } from 'react-router';
import { ConfirmDialogProvider } from '../../ui/ConfirmDialog';
import { installFakeShell, type FakeShell } from '../../testing/fakeShell';
import { project, task } from '../../testing/records';
import { TasksView } from './TasksView';

let shell: FakeShell;
afterEach(() => shell.remove());

describe('Task table', () => {
  it('says on a completed row that its text was not translated, and shows dates in the interface language', async () => {
    shell = installFakeShell({ list_translation_tasks: () => [task({ translationNote: 'no_translator', createdAt: '2026-12-17T18:01:53Z' })] });
    const screen = render(
      <ConfirmDialogProvider>
        <MemoryRouter>
          <TasksView />
        </MemoryRouter>
      </ConfirmDialogProvider>,
    );
    await expect.element(screen.getByText('未翻译：未配置翻译服务')).toBeVisible();
    const row = screen.getByRole('row').nth(1);
    await expect.element(row).toHaveTextContent(new Date('2026-12-17T18:01:53Z').toLocaleString('zh-CN'));
    expect(row.element().textContent).not.toMatch(/AM|PM/);
  });

  it('opens nothing when the project of a finished batch row answers after the user has left', async () => {
    shell = installFakeShell({ list_translation_tasks: () => [task({ isBatch: true, fileName: 'batch.png' })] });
    const lookups = shell.hold('get_project_for_task');
    const screen = render(
      <ConfirmDialogProvider>
        <MemoryRouter initialEntries={['/tasks']}>
          <Link to="/settings">leave</Link>
          <Routes>
            <Route path="/tasks" element={<TasksView />} />
            <Route path="/settings" element={<p>settings shown</p>} />
            <Route path="/editor/:projectId" element={<p>editor shown</p>} />
          </Routes>
        </MemoryRouter>
      </ConfirmDialogProvider>,
    );
    await screen.getByText('batch.png').click();
    await expect.poll(() => lookups.length).toBe(1);
    // Answer the moment the other page is in the document, before anything else of that change has run.
    const left = new Promise<void>((resolve) => {
      const watch = new MutationObserver(() => {
        if (!screen.container.textContent?.includes('settings shown')) return;
        watch.disconnect();
        lookups[0].answer(project());
        resolve();
      });
      watch.observe(screen.container, { childList: true, subtree: true });
    });
    await screen.getByText('leave').click();
    await left;
    await new Promise((r) => setTimeout(r, 200));
    expect(screen.container.textContent).not.toContain('editor shown');
  });
});
