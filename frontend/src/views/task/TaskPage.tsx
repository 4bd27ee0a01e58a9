import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate, useParams } from 'react-router';
import { PageHeader } from '../../chrome/PageHeader';
import { returnToOf, sectionUrl } from '../../settings/sections';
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
      <PageHeader onBack={() => navigate(returnTo)}>
        <div className="min-w-0">
          <h1 className="truncate text-sm font-semibold">{t('translation.title')}</h1>
          <p className="truncate text-xs text-muted-foreground">{followed.task?.fileName ?? taskId}</p>
        </div>
      </PageHeader>
      <main className="min-h-0 flex-1 overflow-y-auto">
        <div className="mx-auto flex w-full max-w-xl flex-col gap-4 p-6">
          <TaskProgress followed={followed} returnTo={returnTo} />
        </div>
      </main>
    </div>
  );
}
