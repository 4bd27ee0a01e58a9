import { Menu } from '@base-ui/react/menu';
import { Languages } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { applyLanguageChange } from './languageSync';
import { UI_LANGUAGES } from '../settings/localSettings';
import { buttonClass } from '../ui/Button';
import { MENU_ITEM, MENU_POPUP } from '../ui/menuParts';

export function LanguageMenu() {
  const { t, i18n } = useTranslation();
  const current = i18n.language;
  return (
    <Menu.Root>
      <Menu.Trigger className={buttonClass('ghost', 'sm')} aria-label={t('language.label')}>
        <Languages />
        <span className="hidden sm:inline">{t(`language.${current}`)}</span>
      </Menu.Trigger>
      <Menu.Portal>
        <Menu.Positioner align="end" sideOffset={4} className="z-50">
          <Menu.Popup className={MENU_POPUP}>
            {UI_LANGUAGES.map((tag) => (
              <Menu.Item key={tag} className={MENU_ITEM} data-current={tag === current || undefined} onClick={() => void applyLanguageChange(tag)}>
                {t(`language.${tag}`)}
              </Menu.Item>
            ))}
          </Menu.Popup>
        </Menu.Positioner>
      </Menu.Portal>
    </Menu.Root>
  );
}
