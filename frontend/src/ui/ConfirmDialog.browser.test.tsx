import { userEvent } from '@vitest/browser/context';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { render } from 'vitest-browser-react';
import { deferredConfirmDialog, useConfirm, type ConfirmRequest } from './ConfirmDialog';

// A dialog whose code arrives, or fails to, when the test says; each load waits for its own word.
function heldDialog() {
  const loads: { release: () => void; fail: () => void }[] = [];
  const Provider = deferredConfirmDialog(
    () =>
      new Promise<void>((resolve, reject) => loads.push({ release: resolve, fail: () => reject(new Error('chunk gone')) })).then(
        () => import('./ConfirmDialogPopup'),
      ),
  );
  return { Provider, loads };
}

const DELETE: ConfirmRequest = { title: 'Delete?', message: 'Gone for good', confirmLabel: 'Delete', destructive: true };

function Asker({ name, request, answers }: { name: string; request: ConfirmRequest; answers: string[] }) {
  const confirm = useConfirm();
  return (
    <button type="button" onClick={() => void confirm(request).then((answer) => answers.push(`${name}:${answer}`))}>
      {name}
    </button>
  );
}

// One asker of the delete request under a dialog whose code is held.
function askingOnce() {
  const { Provider, loads } = heldDialog();
  const answers: string[] = [];
  const screen = render(
    <Provider>
      <Asker name="ask" request={DELETE} answers={answers} />
    </Provider>,
  );
  return { screen, loads, answers };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 200));
const dialog = () => document.querySelector('[role="alertdialog"]');

describe('a confirmation asked before the dialog code is in', () => {
  it('is shown once the code is in, and answers from the keyboard and the buttons', async () => {
    const { screen, loads, answers } = askingOnce();
    await screen.getByRole('button', { name: 'ask' }).click();
    await settle();
    expect(dialog()).toBeNull();

    loads.forEach((load) => load.release());
    await expect.element(screen.getByRole('alertdialog'), { timeout: 10_000 }).toBeVisible();
    await expect.element(screen.getByRole('alertdialog')).toHaveTextContent('Gone for good');
    await expect.poll(() => screen.getByRole('alertdialog').element().contains(document.activeElement)).toBe(true);
    await userEvent.keyboard('{Escape}');
    await expect.poll(() => answers).toEqual(['ask:false']);
    await expect.poll(dialog).toBeNull();

    await screen.getByRole('button', { name: 'ask' }).click();
    await screen.getByRole('button', { name: 'Delete' }).click();
    await expect.poll(() => answers).toEqual(['ask:false', 'ask:true']);
  });

  it('answers a first of two requests as dismissed and shows the second', async () => {
    const { Provider, loads } = heldDialog();
    const answers: string[] = [];
    const screen = render(
      <Provider>
        <Asker name="first" request={{ title: 'First?', message: 'one' }} answers={answers} />
        <Asker name="second" request={{ title: 'Second?', message: 'two' }} answers={answers} />
      </Provider>,
    );
    await screen.getByRole('button', { name: 'first' }).click();
    await screen.getByRole('button', { name: 'second' }).click();
    await expect.poll(() => answers).toEqual(['first:false']);
    loads.forEach((load) => load.release());
    await expect.element(screen.getByRole('alertdialog'), { timeout: 10_000 }).toHaveTextContent('two');
  });

  it('is taken back, answered as dismissed and never shown, when the page that asked goes away first', async () => {
    const { Provider, loads } = heldDialog();
    const answers: string[] = [];
    function Page() {
      const [shown, setShown] = useState(true);
      return (
        <>
          {shown && <Asker name="ask" request={DELETE} answers={answers} />}
          <button type="button" onClick={() => setShown(false)}>
            leave
          </button>
        </>
      );
    }
    const screen = render(
      <Provider>
        <Page />
      </Provider>,
    );
    await screen.getByRole('button', { name: 'ask' }).click();
    await screen.getByRole('button', { name: 'leave' }).click();
    await expect.poll(() => answers).toEqual(['ask:false']);
    loads.forEach((load) => load.release());
    await settle();
    expect(dialog()).toBeNull();
  });

  it('is answered as dismissed when the code cannot be loaded, and the next request loads it again', async () => {
    const { screen, loads, answers } = askingOnce();
    await screen.getByRole('button', { name: 'ask' }).click();
    loads.forEach((load) => load.fail());
    await expect.poll(() => answers).toEqual(['ask:false']);
    expect(dialog()).toBeNull();

    const failed = loads.length;
    await screen.getByRole('button', { name: 'ask' }).click();
    await expect.poll(() => loads.length).toBeGreaterThan(failed);
    loads.slice(failed).forEach((load) => load.release());
    await screen.getByRole('button', { name: 'Delete', exact: true }).click({ timeout: 10_000 });
    await expect.poll(() => answers).toEqual(['ask:false', 'ask:true']);
  });
});
