// Many picked files to the local engine; the backend exports each result by the save mode.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button';
import { Spinner } from '../../ui/Spinner';
import { createBatchTranslationTasks, isTranslationRuntimeReady } from '../../backend/commands';
import { FileAccessErrorBanner } from '../../files/FileAccessErrorBanner';
import { describeFileAccessError, type FileAccessErrorMessage } from '../../files/fileAccessError';
import { isDesktopShell } from '../../backend/shell';
import { LocalEngineCard } from '../create/LocalEngineCard';
import { LocalLanguageSelects, useStoredLanguagePair } from '../create/LocalLanguageSelects';
import { BatchFileList } from './BatchFileList';
import { useBatchChoices } from './batchChoices';
import { OutputDirRow } from './OutputDirRow';
import { SaveModeSelect } from './SaveModeSelect';
import { useBatchFiles } from './useBatchFiles';
import { plainError } from '../create/plainError';
import { notQueuedError, queueEach } from '../create/queueEach';

export function BatchLocalTab({ onSubmitted }: { onSubmitted: () => void }) {
  const { t } = useTranslation();
  const [pair, setPair] = useStoredLanguagePair();
  const choices = useBatchChoices();
  const [error, setError] = useState<FileAccessErrorMessage | null>(null);
  const [submitting, setSubmitting] = useState(false);
  const list = useBatchFiles(setError, choices.chooseOutputDir);

  async function submit() {
    if (list.files.length === 0) return setError(plainError(t('batch.noFiles')));
    if (choices.folderMissing) return setError(plainError(t('batch.outputDirRequired')));
    setSubmitting(true);
    setError(null);
    try {
      if (!isDesktopShell()) return setError(plainError(t('translation.desktopOnly')));
      if (!(await isTranslationRuntimeReady())) return setError(plainError(t('translation.pythonMissing')));
      const outcome = await queueEach(list.files, (file) =>
        createBatchTranslationTasks([file.path], pair.sourceLang, pair.targetLang, choices.saveMode, choices.outputDir),
      );
      list.removeAll(outcome.queued);
      if (outcome.failed.length === 0) return onSubmitted();
      setError(notQueuedError(outcome, describeFileAccessError(outcome.firstFailure, 'batch.submitFailed'), (file) => file.name));
    } catch (failure) {
      setError(describeFileAccessError(failure, 'batch.submitFailed'));
    } finally {
      setSubmitting(false);
    }
  }

  return (
    <div className="space-y-4">
      <LocalEngineCard />
      <div className="flex flex-wrap gap-3">
        <LocalLanguageSelects pair={pair} onChange={setPair} disabled={submitting} />
        <SaveModeSelect value={choices.saveMode} onChange={choices.chooseSaveMode} disabled={submitting} />
      </div>
      {choices.saveMode === 'custom_dir' && <OutputDirRow outputDir={choices.outputDir} onPick={() => void list.pickOutputDir()} disabled={submitting} />}
      <BatchFileList files={list.files} onAdd={() => void list.addFiles()} onRemove={list.remove} disabled={submitting} />
      {error && <FileAccessErrorBanner error={error} />}
      <Button disabled={submitting || list.files.length === 0} onClick={() => void submit()}>
        {submitting && <Spinner />}
        {submitting ? t('batch.submitting') : t('batch.confirm')}
      </Button>
    </div>
  );
}
