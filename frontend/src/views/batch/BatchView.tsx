import { useTranslation } from 'react-i18next';

export interface BatchViewProps {
  // Called after a submission that the task table should show next.
  onSubmitted: () => void;
}

export function BatchView(_props: BatchViewProps) {
  const { t } = useTranslation();
  return <h1 className="p-6 text-lg font-semibold">{t('nav.batch')}</h1>;
}
