// Many picked files to the cloud engine after the points check, queued one by one.
import { useCallback, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button';
import { Spinner } from '../../ui/Spinner';
import { createCloudTranslationTasks, readSecurityScopedFile } from '../../backend/commands';
import { FileAccessErrorBanner } from '../../files/FileAccessErrorBanner';
import { describeFileAccessError, type FileAccessErrorMessage } from '../../files/fileAccessError';
import { isDesktopShell } from '../../backend/shell';
import { AccountCard } from '../../cloud/AccountCard';
import { CloudOptionsPanel } from '../create/CloudOptionsPanel';
import { cloudRefusal } from '../create/cloudRefusal';
import { CostLine } from '../create/CostLine';
import { useClearOnSignIn, useCloudForm } from '../create/useCloudForm';
import { BatchFileList } from './BatchFileList';
import { useBatchChoices } from './batchChoices';
import { OutputDirRow } from './OutputDirRow';
import { SaveModeSelect } from './SaveModeSelect';
import { useBatchFiles } from './useBatchFiles';
import { plainError } from '../create/plainError';
import { notQueuedError, queueEach } from '../create/queueEach';

export function BatchCloudTab({ onSubmitted }: { onSubmitted: () => void }) {
  const { t } = useTranslation();
  const { failure, formConfig, values, setValues, unitCost, balance, auth } = useCloudForm();
  const choices = useBatchChoices();
  const [error, setError] = useState<FileAccessErrorMessage | null>(null);
  const [submitting, setSubmitting] = useState(false);
  const list = useBatchFiles(setError, choices.chooseOutputDir);
  useClearOnSignIn(auth.isAuthenticated, useCallback(() => setError(null), []));

  async function submit() {
    setError(null);
    const refusal = cloudRefusal(
      { signedIn: auth.isAuthenticated, count: list.files.length, unitCost, balance, folderMissing: choices.folderMissing },
      'batch.noFiles',
    );
    if (refusal) return setError(plainError(t(refusal.key, refusal.values)));
    if (!isDesktopShell()) return setError(plainError(t('translation.desktopOnly')));
    setSubmitting(true);
    try {
      const outcome = await queueEach(list.files, async (file) => {
        const item = {
          fileName: file.name,
          filePath: file.path,
          sourceLang: values.sourceLang,
          targetLang: values.targetLang,
          modelKey: values.modelKey,
          ignoreProduct: values.ignoreProduct,
          accessToken: auth.session!.accessToken,
          imageBytes: await readSecurityScopedFile(file.path),
        };
        await createCloudTranslationTasks([item], choices.saveMode, choices.outputDir);
      });
      list.removeAll(outcome.queued);
      if (outcome.failed.length === 0) return onSubmitted();
      setError(notQueuedError(outcome, describeFileAccessError(outcome.firstFailure, 'cloud.createFailed'), (file) => file.name));
    } finally {
      setSubmitting(false);
    }
  }

  return (
    <div className="space-y-4">
      <AccountCard />
      {failure && <p className="text-sm text-muted-foreground">{failure}</p>}
      <CloudOptionsPanel
        config={formConfig}
        values={values}
        onChange={setValues}
        disabled={submitting}
        saveModeSelect={<SaveModeSelect value={choices.saveMode} onChange={choices.chooseSaveMode} disabled={submitting} />}
      />
      {choices.saveMode === 'custom_dir' && <OutputDirRow outputDir={choices.outputDir} onPick={() => void list.pickOutputDir()} disabled={submitting} />}
      <BatchFileList files={list.files} onAdd={() => void list.addFiles()} onRemove={list.remove} disabled={submitting} />
      <CostLine count={list.files.length} unitCost={unitCost} />
      {error && <FileAccessErrorBanner error={error} />}
      <Button disabled={submitting || list.files.length === 0} onClick={() => void submit()}>
        {submitting && <Spinner />}
        {submitting ? t('cloud.creating') : t('cloud.createTasks')}
      </Button>
    </div>
  );
}
