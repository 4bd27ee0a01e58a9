import { useTranslation } from 'react-i18next';
import { AccountCard } from '../../cloud/AccountCard';

export interface BatchViewProps {
  // Called after a submission that the task table should show next.
  onSubmitted: () => void;
}

export function BatchView(_props: BatchViewProps) {
  const { t } = useTranslation();
  return (
    <div className="space-y-4 p-6">
      <h1 className="text-lg font-semibold">{t('nav.batch')}</h1>
      <AccountCard />
    </div>
  );
}
