import { userEvent } from '@vitest/browser/context';
import { describe, expect, it } from 'vitest';
import { render } from 'vitest-browser-react';
import { deferredHeaderMenu, type HeaderMenuChoice } from './HeaderMenu';

// Header menus whose code arrives when the test lets it.
function heldMenus() {
  let release = () => {};
  const arrived = new Promise<void>((resolve) => (release = resolve));
  return { Menu: deferredHeaderMenu(() => arrived.then(() => import('./HeaderMenuPopup'))), release };
}

function choices(chosen: string[], keys: string[]): HeaderMenuChoice[] {
  return keys.map((key) => ({ key, content: key, current: key === keys[0], choose: () => chosen.push(key) }));
}

// A machine under load takes a while to hand a test its module.
const ARRIVAL = { timeout: 10_000 };

describe('a header menu whose code comes after the first paint', () => {
  it('is drawn at once; a click before its code is in opens it once it is, with the keys working in it as before', async () => {
    const { Menu, release } = heldMenus();
    const chosen: string[] = [];
    const screen = render(
      <>
        <Menu label="Theme" trigger="Light" choices={choices(chosen, ['light', 'dark', 'system'])} />
        <Menu label="Language" trigger="English" choices={choices(chosen, ['en', 'de'])} />
      </>,
    );
    const theme = screen.getByRole('button', { name: 'Theme' });
    await expect.element(theme).toHaveTextContent('Light');
    await expect.element(theme).toHaveAttribute('aria-haspopup', 'menu');

    await theme.click();
    await new Promise((resolve) => setTimeout(resolve, 200));
    expect(document.querySelector('[role="menu"]')).toBeNull();

    release();
    await expect.element(screen.getByRole('menu'), ARRIVAL).toBeVisible();
    expect(document.querySelectorAll('[role="menu"]')).toHaveLength(1);
    await expect.element(screen.getByRole('menuitem', { name: 'system' })).toBeVisible();
    await userEvent.keyboard('{End}{Enter}');
    await expect.poll(() => chosen).toEqual(['system']);
    await expect.poll(() => document.querySelector('[role="menu"]')).toBeNull();
    await expect.element(theme).toHaveFocus();

    // The other menu came in closed and works as any.
    await screen.getByRole('button', { name: 'Language' }).click();
    await userEvent.keyboard('{ArrowDown}{ArrowDown}{Enter}');
    await expect.poll(() => chosen).toEqual(['system', 'de']);
  });

  it('keeps the keyboard focus on its button when the code comes in while the button holds it, closed, and opens from the keyboard', async () => {
    const { Menu, release } = heldMenus();
    const chosen: string[] = [];
    const screen = render(<Menu label="Theme" trigger="Light" choices={choices(chosen, ['light', 'dark'])} />);
    const button = screen.getByRole('button', { name: 'Theme' });
    await userEvent.tab();
    await expect.element(button).toHaveFocus();

    const placeholder = button.element();
    release();
    await expect.poll(() => button.element() !== placeholder, ARRIVAL).toBe(true);
    await expect.element(button).toHaveFocus();
    expect(document.querySelector('[role="menu"]')).toBeNull();

    await userEvent.keyboard('{Enter}');
    await expect.element(screen.getByRole('menu')).toBeVisible();
    await userEvent.keyboard('{ArrowDown}{Enter}');
    await expect.poll(() => chosen).toHaveLength(1);
  });

  it('takes back a click with Escape before its code is in, and a failed load leaves the button working', async () => {
    let attempts = 0;
    let release = () => {};
    const Menu = deferredHeaderMenu(() => {
      attempts += 1;
      if (attempts === 1) return Promise.reject(new Error('chunk gone'));
      return new Promise<void>((resolve) => (release = resolve)).then(() => import('./HeaderMenuPopup'));
    });
    const screen = render(<Menu label="Theme" trigger="Light" choices={choices([], ['light', 'dark'])} />);
    const button = screen.getByRole('button', { name: 'Theme' });
    await expect.poll(() => attempts, ARRIVAL).toBe(1);

    const placeholder = button.element();
    await button.click();
    await userEvent.keyboard('{Escape}');
    release();
    await expect.poll(() => button.element() !== placeholder, ARRIVAL).toBe(true);
    await new Promise((resolve) => setTimeout(resolve, 200));
    expect(document.querySelector('[role="menu"]')).toBeNull();

    await button.click();
    await expect.element(screen.getByRole('menu')).toBeVisible();
  });
});
