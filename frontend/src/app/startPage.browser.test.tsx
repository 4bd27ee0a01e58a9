import { afterEach, expect, it } from 'vitest';
import { logoFile } from '../chrome/Logo';
import { initialUiLanguage } from '../i18n';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { startPage } from './startPage';

const INSTALLED = { needsPrompt: false, skipped: false, installed: true, bundledInstall: false, downloadUrl: null, platform: 'linux-x86_64', downloadInProgress: false, unavailableReason: null };

let shell: FakeShell;
afterEach(() => shell.remove());

it('asks the gate and fetches the logo of the theme and language before the first render, and waits for the answer only as long as it may', async () => {
  shell = installFakeShell();
  const held = shell.hold('get_runtime_setup_state');
  await startPage(0);
  expect(shell.callsOf('get_runtime_setup_state')).toHaveLength(1);
  const logo = new URL(logoFile('light', initialUiLanguage()), document.baseURI).href;
  await expect.poll(() => performance.getEntriesByType('resource').map((entry) => entry.name)).toContain(logo);

  let done = false;
  void startPage(60_000).then(() => (done = true));
  await new Promise((resolve) => setTimeout(resolve, 300));
  expect(done).toBe(false);
  held[0].answer(INSTALLED);
  await expect.poll(() => done).toBe(true);
  expect(shell.callsOf('get_runtime_setup_state')).toHaveLength(1);
});
