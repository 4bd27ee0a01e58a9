import { useTranslation } from 'react-i18next';

export function ProjectsView() {
  const { t } = useTranslation();
  return <h1 className="p-6 text-lg font-semibold">{t('nav.projects')}</h1>;
}
