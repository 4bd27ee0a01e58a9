// The machine-translation services local tasks may call, each with its own key.
import { useTranslation } from 'react-i18next';
import type { AppConfig } from '../../backend/records';
import { deeplModeAfter } from './appConfigForm';
import { CheckField, KeyField, SettingsSection } from './SettingParts';

export function TranslatorSections({ config, edit, locked }: { config: AppConfig; edit: (change: Partial<AppConfig>) => void; locked: boolean }) {
  const { t } = useTranslation();
  return (
    <>
      <SettingsSection title={t('settings.deepl')} hint={t('settings.deeplHint')}>
        <CheckField label={t('settings.deeplFreeEnabled')} checked={config.deeplMode === 'free'} disabled={locked} onChange={(on) => edit({ deeplMode: deeplModeAfter('free', on) })} />
        <KeyField
          id="deepl-free-api-key"
          label={t('settings.deeplFreeApiKey')}
          placeholder={t('settings.deeplFreeApiKeyPlaceholder')}
          hint={t('settings.deeplFreeApiKeyHint')}
          value={config.deeplFreeApiKey}
          disabled={locked}
          onChange={(deeplFreeApiKey) => edit({ deeplFreeApiKey })}
        />
        <CheckField label={t('settings.deeplProEnabled')} checked={config.deeplMode === 'pro'} disabled={locked} onChange={(on) => edit({ deeplMode: deeplModeAfter('pro', on) })} />
        <KeyField
          id="deepl-pro-api-key"
          label={t('settings.deeplProApiKey')}
          placeholder={t('settings.deeplProApiKeyPlaceholder')}
          hint={t('settings.deeplProApiKeyHint')}
          value={config.deeplProApiKey}
          disabled={locked}
          onChange={(deeplProApiKey) => edit({ deeplProApiKey })}
        />
      </SettingsSection>
      <SettingsSection title={t('settings.googleTranslate')} hint={t('settings.googleTranslateHint')}>
        <CheckField
          label={t('settings.googleTranslateEnabled')}
          checked={config.googleTranslateEnabled}
          disabled={locked}
          onChange={(googleTranslateEnabled) => edit({ googleTranslateEnabled })}
        />
        <KeyField
          id="google-translate-api-key"
          label={t('settings.googleTranslateApiKey')}
          placeholder={t('settings.googleTranslateApiKeyPlaceholder')}
          hint={t('settings.googleTranslateApiKeyHint')}
          value={config.googleTranslateApiKey}
          disabled={locked}
          onChange={(googleTranslateApiKey) => edit({ googleTranslateApiKey })}
        />
      </SettingsSection>
    </>
  );
}
