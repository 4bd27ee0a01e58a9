// Any number of images to the cloud engine, queued one by one after the points check; then the task table.
import { useCallback, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button';
import { Spinner } from '../../ui/Spinner';
import { createCloudTranslationTasks } from '../../backend/commands';
import { isDesktopShell } from '../../backend/shell';
import { AccountCard } from '../../cloud/AccountCard';
import { acceptList, browserFileId, isAcceptedFile } from '../create/acceptedImages';
import { CloudOptionsPanel } from '../create/CloudOptionsPanel';
import { cloudRefusal } from '../create/cloudRefusal';
import { CostLine } from '../create/CostLine';
import { DropZone } from '../create/DropZone';
import { PreviewGrid } from '../create/PreviewGrid';
import { plainError } from '../create/plainError';
import { notQueuedError, queueEach } from '../create/queueEach';
import { useClearOnSignIn, useCloudForm } from '../create/useCloudForm';
import { usePreviewList } from '../create/usePreviewList';

interface CloudImage {
  id: string;
  name: string;
  file: File;
  previewUrl: string;
}

export function CloudTab({ onSubmitted }: { onSubmitted: () => void }) {
  const { t } = useTranslation();
  const { failure, formConfig, values, setValues, unitCost, balance, auth } = useCloudForm();
  const images = usePreviewList<CloudImage>();
  const [creating, setCreating] = useState(false);
  const [error, setError] = useState<string | null>(null);
  useClearOnSignIn(auth.isAuthenticated, useCallback(() => setError(null), []));

  async function submit() {
    setError(null);
    const refusal = cloudRefusal({ signedIn: auth.isAuthenticated, count: images.entries.length, unitCost, balance }, 'cloud.selectImageFirst');
    if (refusal) return setError(t(refusal.key, refusal.values));
    if (!isDesktopShell()) return setError(t('translation.desktopOnly'));
    setCreating(true);
    try {
      const outcome = await queueEach(images.entries, async (image) => {
        const item = {
          fileName: image.name,
          sourceLang: values.sourceLang,
          targetLang: values.targetLang,
          modelKey: values.modelKey,
          ignoreProduct: values.ignoreProduct,
          accessToken: auth.session!.accessToken,
          imageBytes: new Uint8Array(await image.file.arrayBuffer()),
        };
        await createCloudTranslationTasks([item]);
      });
      images.removeAll(outcome.queued);
      if (outcome.failed.length === 0) return onSubmitted();
      const failure = outcome.firstFailure;
      const reason = plainError(failure instanceof Error ? failure.message : t('cloud.createFailed'));
      setError(notQueuedError(outcome, reason, (image) => image.name).message);
    } finally {
      setCreating(false);
    }
  }

  function takeFiles(files: File[]) {
    images.add(
      files
        .filter((file) => isAcceptedFile(file, 'cloud'))
        .map((file) => ({ id: browserFileId(file), name: file.name, file, previewUrl: URL.createObjectURL(file) })),
    );
  }

  return (
    <div className="space-y-4">
      <AccountCard />
      {failure && <p className="text-sm text-muted-foreground">{failure}</p>}
      <CloudOptionsPanel config={formConfig} values={values} onChange={setValues} />
      <DropZone title={t('cloud.dropHint')} hint={t('cloud.formats')} buttonLabel={t('home.selectImage')} accept={acceptList('cloud')} onFiles={takeFiles} />
      {images.entries.length > 0 && (
        <div className="space-y-2">
          <p className="text-sm text-muted-foreground">{t('cloud.selectedCount', { count: images.entries.length })}</p>
          <PreviewGrid entries={images.entries} onRemove={images.remove} />
        </div>
      )}
      <CostLine count={images.entries.length} unitCost={unitCost} />
      <Button disabled={creating || images.entries.length === 0} onClick={() => void submit()}>
        {creating && <Spinner />}
        {creating ? t('cloud.creating') : t('cloud.createTasks')}
      </Button>
      {error && (
        <p role="alert" className="whitespace-pre-wrap text-sm text-destructive">
          {error}
        </p>
      )}
    </div>
  );
}
