import { useTranslation } from 'react-i18next';
import { statusLine, type QueueStatus } from './queueStatus';

const COLOURS: Record<QueueStatus, string> = {
  paused: 'text-amber-600 dark:text-amber-400',
  queued: 'text-muted-foreground',
  completed: 'text-primary',
  failed: 'text-destructive',
  running: 'text-foreground',
};

// "执行中 · 文字识别": the queue status in its colour, then the stage when there is one.
export function TaskStatusText({ task, showPausedStage, className = '' }: { task: { status: string; stageMessage: string }; showPausedStage: boolean; className?: string }) {
  const { t } = useTranslation();
  const line = statusLine(task, showPausedStage);
  const stage = line.stage && ('key' in line.stage ? t(line.stage.key) : line.stage.text);
  return (
    <span className={`${COLOURS[line.queue]} ${className}`}>
      {t(`translation.queueStatus.${line.queue}`)}
      {stage ? ` · ${stage}` : ''}
    </span>
  );
}
