import { Menu } from '@base-ui/react/menu';
import { Monitor, Moon, Sun, type LucideIcon } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useTheme } from '../theme/ThemeProvider';
import { THEME_MODES, type ThemeMode } from '../settings/localSettings';
import { buttonClass } from '../ui/Button';
import { MENU_ITEM, MENU_POPUP } from '../ui/menuParts';

const ICONS: Record<ThemeMode, LucideIcon> = { light: Sun, dark: Moon, system: Monitor };

export function ThemeMenu() {
  const { t } = useTranslation();
  const { mode, setMode } = useTheme();
  const Current = ICONS[mode];
  return (
    <Menu.Root>
      <Menu.Trigger className={buttonClass('ghost', 'sm')} aria-label={t(`theme.${mode}`)}>
        <Current />
        <span className="hidden sm:inline">{t(`theme.${mode}`)}</span>
      </Menu.Trigger>
      <Menu.Portal>
        <Menu.Positioner align="end" sideOffset={4} className="z-50">
          <Menu.Popup className={MENU_POPUP}>
            {THEME_MODES.map((option) => {
              const Icon = ICONS[option];
              return (
                <Menu.Item key={option} className={MENU_ITEM} data-current={option === mode || undefined} onClick={() => setMode(option)}>
                  <Icon />
                  {t(`theme.${option}`)}
                </Menu.Item>
              );
            })}
          </Menu.Popup>
        </Menu.Positioner>
      </Menu.Portal>
    </Menu.Root>
  );
}
