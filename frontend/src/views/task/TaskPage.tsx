import { ArrowLeft } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate, useParams } from 'react-router';
import { LanguageMenu } from '../../chrome/LanguageMenu';
import { returnToOf, sectionUrl } from '../../settings/sections';
import { ThemeMenu } from '../../chrome/ThemeMenu';
import { Button } from '../../ui/Button';
import { TaskProgress } from './TaskProgress';
import { useFollowedTask } from './useFollowedTask';

export function TaskPage() {
  const { t } = useTranslation();
  const { taskId } = useParams();
  const location = useLocation();
  const navigate = useNavigate();
  const returnTo = returnToOf(location.state, sectionUrl('tasks'));

  if (!taskId) {
    return (
      <div className="flex h-full flex-col items-center justify-center gap-4">
        <p className="text-muted-foreground">{t('translation.invalidTask')}</p>
        <Button variant="outline" onClick={() => navigate(returnTo)}>
          {t('editor.backHome')}
        </Button>
      </div>
    );
  }
  return <FollowedTaskPage key={taskId} taskId={taskId} returnTo={returnTo} />;
}

function FollowedTaskPage({ taskId, returnTo }: { taskId: string; returnTo: string }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const followed = useFollowedTask(taskId);

  return (
    <div className="flex h-full flex-col overflow-hidden">
      <header className="flex h-14 shrink-0 items-center justify-between gap-2 border-b px-4">
        <div className="flex min-w-0 items-center gap-3">
          <Button variant="ghost" size="sm" onClick={() => navigate(returnTo)}>
            <ArrowLeft />
            {t('editor.back')}
          </Button>
          <div className="min-w-0">
            <h1 className="truncate text-sm font-semibold">{t('translation.title')}</h1>
            <p className="truncate text-xs text-muted-foreground">{followed.task?.fileName ?? taskId}</p>
          </div>
        </div>
        <div className="flex items-center gap-1">
          <ThemeMenu />
          <LanguageMenu />
        </div>
      </header>
      <main className="min-h-0 flex-1 overflow-y-auto">
        <div className="mx-auto flex w-full max-w-xl flex-col gap-4 p-6">
          <TaskProgress followed={followed} returnTo={returnTo} />
        </div>
      </main>
    </div>
  );
}
