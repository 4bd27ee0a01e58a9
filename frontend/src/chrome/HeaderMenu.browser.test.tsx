import { userEvent } from '@vitest/browser/context';
import { describe, expect, it, vi } from 'vitest';
import { render } from 'vitest-browser-react';
import { HeaderMenu, type HeaderMenuChoice } from './HeaderMenu';

// The menus' code arrives when the test lets it.
const code = vi.hoisted(() => {
  let release = () => {};
  const arrived = new Promise<void>((resolve) => (release = resolve));
  return { arrived, release };
});
vi.mock('./HeaderMenuPopup', async (original) => {
  await code.arrived;
  return original();
});

function choices(chosen: string[], keys: string[]): HeaderMenuChoice[] {
  return keys.map((key) => ({ key, content: key, current: key === keys[0], choose: () => chosen.push(key) }));
}

describe('a header menu whose code comes after the first paint', () => {
  it('is drawn at once; a click before its code is in opens it once it is, with the keys working in it as before', async () => {
    const chosen: string[] = [];
    const screen = render(
      <>
        <HeaderMenu label="Theme" trigger="Light" choices={choices(chosen, ['light', 'dark', 'system'])} />
        <HeaderMenu label="Language" trigger="English" choices={choices(chosen, ['en', 'de'])} />
      </>,
    );
    const theme = screen.getByRole('button', { name: 'Theme' });
    await expect.element(theme).toHaveTextContent('Light');
    await expect.element(theme).toHaveAttribute('aria-haspopup', 'menu');

    await theme.click();
    await new Promise((resolve) => setTimeout(resolve, 200));
    expect(document.querySelector('[role="menu"]')).toBeNull();

    code.release();
    await expect.element(screen.getByRole('menu')).toBeVisible();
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

});
