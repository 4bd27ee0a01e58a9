// Theme and UI language: both act at once and are not part of the save.
import { useTranslation } from 'react-i18next';
import { THEME_MODES, UI_LANGUAGES } from '../../settings/localSettings';
import { applyLanguageChange } from '../../chrome/languageSync';
import { useTheme } from '../../theme/ThemeProvider';
import { ChoiceButtons, SettingsSection } from './SettingParts';

export function AppearanceSection() {
  const { t, i18n } = useTranslation();
  const { mode, setMode } = useTheme();
  return (
    <SettingsSection title={t('settings.appearance')} hint={t('settings.appearanceHint')}>
      <div className="space-y-2">
        <p className="text-sm font-medium">{t('settings.theme')}</p>
        <ChoiceButtons options={THEME_MODES} current={mode} label={(option) => t(`theme.${option}`)} onChoose={setMode} />
      </div>
      <div className="space-y-2">
        <p className="text-sm font-medium">{t('settings.language')}</p>
        <ChoiceButtons options={UI_LANGUAGES} current={i18n.language} label={(tag) => t(`language.${tag}`)} onChoose={(tag) => void applyLanguageChange(tag)} />
      </div>
    </SettingsSection>
  );
}
