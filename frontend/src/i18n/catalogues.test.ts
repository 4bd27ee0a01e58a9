import { describe, expect, it, vi } from 'vitest';
import i18n, { initI18n, switchTexts } from './index';

// The German catalogue cannot be had, as when its chunk fails to load.
vi.mock('./locales/de', () => {
  throw new Error('offline');
});

// The Italian catalogue answers only when the test lets it, as a chunk whose request hangs.
const italian = vi.hoisted(() => {
  let arrive = () => {};
  const arrived = new Promise<void>((resolve) => (arrive = resolve));
  return { arrived, arrive };
});
vi.mock('./locales/it', async (importOriginal) => {
  await italian.arrived;
  return importOriginal();
});

describe('catalogues loaded on demand', () => {
  it('starts in English when the stored language cannot load, and a failed switch keeps the texts in use', async () => {
    await initI18n('de');
    expect(i18n.t('settings.title')).toBe('Settings');

    await switchTexts('fr');
    expect([i18n.language, i18n.t('settings.title')]).toEqual(['fr', 'Paramètres']);

    await expect(switchTexts('de')).rejects.toThrow();
    expect([i18n.language, i18n.t('settings.title')]).toEqual(['fr', 'Paramètres']);
  });

  it('starts in English when the stored language does not answer in time, and the switch that asks again shows it when it comes', async () => {
    await initI18n('it', 50);
    expect([i18n.language, i18n.t('settings.title')]).toEqual(['it', 'Settings']);

    const switched = switchTexts('it');
    italian.arrive();
    await switched;
    expect([i18n.language, i18n.t('settings.title')]).toEqual(['it', 'Impostazioni']);
  });
});
