import { useTranslation } from 'react-i18next';
import { useTheme } from '../theme/ThemeProvider';

export function logoFile(resolved: 'light' | 'dark', language: string): string {
  return `${import.meta.env.BASE_URL}logo-${resolved}${language === 'zh-CN' ? '' : '-int'}.webp`;
}

export function Logo() {
  const { t, i18n } = useTranslation();
  const { resolved } = useTheme();
  return <img src={logoFile(resolved, i18n.language)} alt={t('app.title')} className="h-8 w-auto" />;
}
