import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button';
import { Spinner } from '../../ui/Spinner';
import { LoadFailedNotice } from '../tasks/LoadFailedNotice';
import { queueStatusOf, stageOf } from '../tasks/queueStatus';
import { TaskStatusText } from '../tasks/TaskStatusText';
import { RetryButton } from './RetryButton';
import type { FollowedTask } from './useFollowedTask';
import { useOpenEditor } from './useOpenEditor';
import { UntranslatedNote } from './UntranslatedNote';

// The state of the followed task: status line and bar, stage message, failure, hints, the saved
// file and the way into the editor, which a finished single task takes by itself.
export function TaskProgress({ followed, returnTo }: { followed: FollowedTask; returnTo: string }) {
  const { t } = useTranslation();
  const { task, loading, failed, retry } = followed;
  const openEditor = useOpenEditor(task, returnTo);

  if (loading && !task) {
    return (
      <div className="flex items-center justify-center gap-2 py-16 text-muted-foreground">
        <Spinner /> {t('translation.loading')}
      </div>
    );
  }
  const notice = failed ? <LoadFailedNotice onRetry={retry} /> : null;
  if (!task) return notice;

  // A stored stage word in the interface's language; the pipeline's own messages as they are.
  const stageText = (message: string) => {
    const stage = stageOf(message)!;
    return 'key' in stage ? t(stage.key) : stage.text;
  };
  const queue = queueStatusOf(task.status);
  const inProgress = queue === 'queued' || queue === 'running';
  // A failed task keeps the "Queued" it was claimed with; under "Failed" that word would mislead.
  const stageShown = task.stageMessage !== '' && !(queue === 'failed' && queueStatusOf(task.stageMessage.toLowerCase()) === 'queued');
  return (
    <>
      <div className="flex flex-col gap-2 rounded-lg border p-4">
        <div className="flex items-center justify-between gap-2 text-sm">
          <span role="status">
            <TaskStatusText task={task} showPausedStage={false} className="font-medium" />
          </span>
          <span className="tabular-nums">{task.progress}%</span>
        </div>
        <div className="h-2 overflow-hidden rounded-full bg-muted" role="progressbar" aria-valuenow={task.progress} aria-valuemin={0} aria-valuemax={100}>
          <div className="h-full rounded-full bg-primary transition-[width]" style={{ width: `${Math.max(5, task.progress)}%` }} />
        </div>
        {stageShown ? <p className="text-sm text-muted-foreground">{stageText(task.stageMessage)}</p> : null}
      </div>
      {task.status === 'failed' ? (
        <div className="flex flex-col items-start gap-2 rounded-md border border-destructive/40 bg-destructive/5 px-3 py-2 text-sm text-destructive">
          <p>{task.errorMessage || t('translation.failed')}</p>
          <RetryButton taskId={task.id} onRetried={retry} />
        </div>
      ) : null}
      {notice}
      {inProgress && !failed ? (
        <div className="flex items-center gap-2 text-sm text-muted-foreground">
          <Spinner /> {t(queue === 'queued' ? 'translation.queuedHint' : 'translation.processingHint')}
        </div>
      ) : null}
      {task.status === 'completed' ? <UntranslatedNote note={task.translationNote} /> : null}
      {task.outputPath ? <p className="break-all text-sm text-muted-foreground">{t('batch.outputSaved', { path: task.outputPath })}</p> : null}
      {task.status === 'completed' ? (
        <Button className="self-start" disabled={openEditor.opening} onClick={() => void openEditor.open()}>
          {openEditor.opening ? <Spinner /> : null}
          {t(openEditor.opening ? 'translation.openingEditor' : 'translation.openEditor')}
        </Button>
      ) : null}
    </>
  );
}
