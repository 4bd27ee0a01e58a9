import { afterEach, expect, it } from 'vitest';
import { logoFile } from '../chrome/Logo';
import i18n, { initI18n, initialUiLanguage } from '../i18n';
import { LOCAL_SETTINGS } from '../settings/localSettings';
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

it('starts in the stored theme and language: the texts and the theme are in before the first render', async () => {
  shell = installFakeShell();
  localStorage.setItem(LOCAL_SETTINGS.theme.key, 'dark');
  localStorage.setItem(LOCAL_SETTINGS.language.key, 'ja-JP');
  try {
    await startPage(0);
    expect(document.documentElement.classList.contains('dark')).toBe(true);
    expect(document.documentElement.lang).toBe('ja-JP');
    expect(i18n.language).toBe('ja-JP');
    expect(i18n.t('app.title')).toBe('岚舟翻訳');
    const logo = new URL(logoFile('dark', 'ja-JP'), document.baseURI).href;
    await expect.poll(() => performance.getEntriesByType('resource').map((entry) => entry.name)).toContain(logo);
  } finally {
    localStorage.clear();
    document.documentElement.classList.remove('dark');
    await initI18n('zh-CN');
  }
});
