import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { Button } from '../../ui/Button';
import { Spinner } from '../../ui/Spinner';
import { getProjectForTask, retryTranslationTask } from '../../backend/commands';
import type { TranslationTask } from '../../backend/records';
import { LoadFailedNotice } from '../tasks/LoadFailedNotice';
import { queueStatusOf, stageOf } from '../tasks/queueStatus';
import { TaskStatusText } from '../tasks/TaskStatusText';
import type { FollowedTask } from './useFollowedTask';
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

// Finds the task's project and goes to the editor with the same way back. A single task that
// has completed is opened once by itself.
function useOpenEditor(task: TranslationTask | null, returnTo: string) {
  const navigate = useNavigate();
  const [opening, setOpening] = useState(false);
  const openingRef = useRef(false);
  const opened = useRef(false);
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const taskId = task?.id;
  const completed = task?.status === 'completed';
  const open = useCallback(async () => {
    if (!taskId || !completed || openingRef.current) return;
    openingRef.current = true;
    setOpening(true);
    try {
      const project = await getProjectForTask(taskId);
      if (project && alive.current) navigate(`/editor/${project.id}`, { state: { returnTo } });
    } catch {
      // Nothing to show: the button can be pressed again.
    } finally {
      openingRef.current = false;
      if (alive.current) setOpening(false);
    }
  }, [taskId, completed, navigate, returnTo]);

  const single = task ? !task.isBatch : false;
  useEffect(() => {
    if (!completed || !single || opened.current) return;
    opened.current = true;
    void open();
  }, [completed, single, open]);

  return { opening, open };
}

// Queues a failed task again, then follows it anew; one press at a time.
function RetryButton({ taskId, onRetried }: { taskId: string; onRetried: () => void }) {
  const { t } = useTranslation();
  const [retrying, setRetrying] = useState(false);
  const [failed, setFailed] = useState(false);
  const busy = useRef(false);
  async function press() {
    if (busy.current) return;
    busy.current = true;
    setRetrying(true);
    setFailed(false);
    try {
      await retryTranslationTask(taskId);
      onRetried();
    } catch {
      setFailed(true);
    } finally {
      busy.current = false;
      setRetrying(false);
    }
  }
  return (
    <>
      <Button variant="outline" size="sm" disabled={retrying} onClick={() => void press()}>
        {retrying ? <Spinner /> : null}
        {t('nav.taskTable.retry')}
      </Button>
      {failed ? <p>{t('nav.taskTable.retryFailed')}</p> : null}
    </>
  );
}
