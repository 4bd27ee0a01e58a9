import { Languages } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { applyLanguageChange } from './languageSync';
import { UI_LANGUAGES } from '../settings/localSettings';
import { HeaderMenu } from './HeaderMenu';

export function LanguageMenu() {
  const { t, i18n } = useTranslation();
  const current = i18n.language;
  return (
    <HeaderMenu
      label={t('language.label')}
      trigger={
        <>
          <Languages />
          <span className="hidden sm:inline">{t(`language.${current}`)}</span>
        </>
      }
      choices={UI_LANGUAGES.map((tag) => ({
        key: tag,
        content: t(`language.${tag}`),
        current: tag === current,
        choose: () => void applyLanguageChange(tag),
      }))}
    />
  );
}
