import { userEvent } from '@vitest/browser/context';
import { expect, it, vi } from 'vitest';
import { render } from 'vitest-browser-react';
import { HeaderMenu } from './HeaderMenu';

// A file of its own: the menus' code is loaded once per page, and this case needs it missing at the start.
const code = vi.hoisted(() => {
  let release = () => {};
  const arrived = new Promise<void>((resolve) => (release = resolve));
  return { arrived, release };
});
vi.mock('./HeaderMenuPopup', async (original) => {
  await code.arrived;
  return original();
});

it('a header menu button that holds the keyboard focus when its code comes in keeps it, closed, and opens from the keyboard', async () => {
  const chosen: string[] = [];
  const choices = ['light', 'dark'].map((key) => ({ key, content: key, current: false, choose: () => chosen.push(key) }));
  const screen = render(<HeaderMenu label="Theme" trigger="Light" choices={choices} />);
  const button = screen.getByRole('button', { name: 'Theme' });
  await userEvent.tab();
  await expect.element(button).toHaveFocus();

  const placeholder = button.element();
  code.release();
  await expect.poll(() => button.element() !== placeholder).toBe(true);
  await expect.element(button).toHaveFocus();
  expect(document.querySelector('[role="menu"]')).toBeNull();

  await userEvent.keyboard('{Enter}');
  await expect.element(screen.getByRole('menu')).toBeVisible();
  await userEvent.keyboard('{ArrowDown}{Enter}');
  await expect.poll(() => chosen).toHaveLength(1);
});
