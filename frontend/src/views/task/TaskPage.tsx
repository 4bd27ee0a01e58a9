import { ArrowLeft } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate, useParams } from 'react-router';
import { returnToOf } from '../../app/sections';
import { Button } from '../../app/ui/Button';

export function TaskPage() {
  const { t } = useTranslation();
  const { taskId } = useParams();
  const location = useLocation();
  const navigate = useNavigate();
  return (
    <div className="p-6">
      <Button variant="ghost" size="sm" onClick={() => navigate(returnToOf(location.state, '/?section=tasks'))}>
        <ArrowLeft />
        {t('editor.back')}
      </Button>
      <h1 className="mt-4 text-lg font-semibold">{t('translation.title')}</h1>
      <p className="text-sm text-muted-foreground">{taskId}</p>
    </div>
  );
}
