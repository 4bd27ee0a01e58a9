import { useTranslation } from 'react-i18next';
import { AccountCard } from '../../cloud/AccountCard';

export interface UploadViewProps {
  // Called after a submission that the task table should show next.
  onSubmitted: () => void;
}

export function UploadView(_props: UploadViewProps) {
  const { t } = useTranslation();
  return (
    <div className="space-y-4 p-6">
      <h1 className="text-lg font-semibold">{t('nav.upload')}</h1>
      <AccountCard />
    </div>
  );
}
