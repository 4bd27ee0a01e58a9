import { useTranslation } from 'react-i18next';

export interface UploadViewProps {
  // Called after a submission that the task table should show next.
  onSubmitted: () => void;
}

export function UploadView(_props: UploadViewProps) {
  const { t } = useTranslation();
  return <h1 className="p-6 text-lg font-semibold">{t('nav.upload')}</h1>;
}
