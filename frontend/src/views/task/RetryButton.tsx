import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { retryTranslationTask } from '../../backend/commands';
import { Button } from '../../ui/Button';
import { Spinner } from '../../ui/Spinner';

// Queues a failed task again, then follows it anew; one press at a time.
export function RetryButton({ taskId, onRetried }: { taskId: string; onRetried: () => void }) {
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
