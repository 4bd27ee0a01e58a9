import { Monitor, Moon, Sun, type LucideIcon } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useTheme } from '../theme/ThemeProvider';
import { THEME_MODES, type ThemeMode } from '../settings/localSettings';
import { HeaderMenu } from './HeaderMenu';

const ICONS: Record<ThemeMode, LucideIcon> = { light: Sun, dark: Moon, system: Monitor };

export function ThemeMenu() {
  const { t } = useTranslation();
  const { mode, setMode } = useTheme();
  const Current = ICONS[mode];
  return (
    <HeaderMenu
      label={t(`theme.${mode}`)}
      trigger={
        <>
          <Current />
          <span className="hidden sm:inline">{t(`theme.${mode}`)}</span>
        </>
      }
      choices={THEME_MODES.map((option) => {
        const Icon = ICONS[option];
        return {
          key: option,
          content: (
            <>
              <Icon />
              {t(`theme.${option}`)}
            </>
          ),
          current: option === mode,
          choose: () => setMode(option),
        };
      })}
    />
  );
}
