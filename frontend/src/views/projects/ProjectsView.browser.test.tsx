import { userEvent } from '@vitest/browser/context';
import { afterEach, describe, expect, it } from 'vitest';
import { render } from 'vitest-browser-react';
import { MemoryRouter } from 'react-router';
import { ConfirmDialogProvider } from '../../ui/ConfirmDialog';
import { installFakeShell, type FakeShell } from '../../testing/fakeShell';
import { project } from '../../testing/records';
import { ProjectsView } from './ProjectsView';

let shell: FakeShell;
afterEach(() => shell.remove());

describe('Works grid', () => {
  it('keeps a work disabled, and the page delete off, while its delete runs, even when an earlier delete ends', async () => {
    shell = installFakeShell({ list_projects: () => [project({ id: 'a', name: 'first' }), project({ id: 'b', name: 'second' })] });
    const deletes = shell.hold('delete_project');
    const screen = render(
      <ConfirmDialogProvider>
        <MemoryRouter>
          <ProjectsView />
        </MemoryRouter>
      </ConfirmDialogProvider>,
    );
    const card = (name: string) => screen.getByRole('button', { name: new RegExp(name) });
    const deleteByMenu = async (name: string) => {
      await userEvent.click(card(name), { button: 'right' });
      await screen.getByRole('menuitem', { name: '删除作品' }).click();
      await screen.getByRole('alertdialog').getByRole('button', { name: '删除作品' }).click();
    };
    await deleteByMenu('first');
    await deleteByMenu('second');
    await expect.poll(() => deletes.length).toBe(2);

    deletes[0].answer(null);
    await expect.poll(() => screen.container.textContent).not.toContain('first');
    await expect.element(card('second')).toBeDisabled();
    await expect.element(screen.getByRole('button', { name: '删除当前页' })).toBeDisabled();
  });
});
