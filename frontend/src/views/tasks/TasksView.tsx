import { useTranslation } from 'react-i18next';

export function TasksView() {
  const { t } = useTranslation();
  return <h1 className="p-6 text-lg font-semibold">{t('nav.tasks')}</h1>;
}
