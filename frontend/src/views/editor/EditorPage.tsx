import { ArrowLeft } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate, useParams } from 'react-router';
import { returnToOf } from '../../app/sections';
import { Button } from '../../app/ui/Button';

export function EditorPage() {
  const { t } = useTranslation();
  const { projectId } = useParams();
  const location = useLocation();
  const navigate = useNavigate();
  return (
    <div className="p-6">
      <Button variant="ghost" size="sm" onClick={() => navigate(returnToOf(location.state, '/'))}>
        <ArrowLeft />
        {t('editor.back')}
      </Button>
      <p className="mt-4 text-sm text-muted-foreground">{projectId}</p>
    </div>
  );
}
