import { userEvent } from '@vitest/browser/context';
import { expect, it } from 'vitest';
import { render } from 'vitest-browser-react';
import { deferredConfirmDialog, useConfirm, type ConfirmRequest } from './ConfirmDialog';

// The dialog's code arrives when the test lets it.
let release = () => {};
const arrived = new Promise<void>((resolve) => (release = resolve));
const HeldConfirmDialogProvider = deferredConfirmDialog(() => arrived.then(() => import('./ConfirmDialogPopup')));

const answers: boolean[] = [];
function Asker({ request }: { request: ConfirmRequest }) {
  const confirm = useConfirm();
  return (
    <button type="button" onClick={() => void confirm(request).then((answer) => answers.push(answer))}>
      ask
    </button>
  );
}

it('a confirmation asked before the dialog code is in is shown once it is, and answers from the keyboard and the buttons', async () => {
  const screen = render(
    <HeldConfirmDialogProvider>
      <Asker request={{ title: 'Delete?', message: 'Gone for good', confirmLabel: 'Delete', destructive: true }} />
    </HeldConfirmDialogProvider>,
  );
  await screen.getByRole('button', { name: 'ask' }).click();
  await new Promise((resolve) => setTimeout(resolve, 200));
  expect(document.querySelector('[role="alertdialog"]')).toBeNull();

  release();
  await expect.element(screen.getByRole('alertdialog'), { timeout: 10_000 }).toBeVisible();
  await expect.element(screen.getByRole('alertdialog')).toHaveTextContent('Gone for good');
  await expect.poll(() => screen.getByRole('alertdialog').element().contains(document.activeElement)).toBe(true);
  await userEvent.keyboard('{Escape}');
  await expect.poll(() => answers).toEqual([false]);
  await expect.poll(() => document.querySelector('[role="alertdialog"]')).toBeNull();

  await screen.getByRole('button', { name: 'ask' }).click();
  await screen.getByRole('button', { name: 'Delete' }).click();
  await expect.poll(() => answers).toEqual([false, true]);
});
