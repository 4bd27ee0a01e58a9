// One image at a time to the local engine, then that task's page.
import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { createTranslationTaskFromPath, isTranslationRuntimeReady, pickSecurityScopedImageFiles, readSecurityScopedFile } from '../../backend/commands';
import { FileAccessErrorBanner } from '../../files/FileAccessErrorBanner';
import { describeFileAccessError, type FileAccessErrorMessage } from '../../files/fileAccessError';
import { isDesktopShell } from '../../backend/shell';
import { acceptList, browserFileId, isAcceptedFile, pathFileName } from '../create/acceptedImages';
import { DropZone } from '../create/DropZone';
import { LocalEngineCard } from '../create/LocalEngineCard';
import { LocalLanguageSelects, useStoredLanguagePair } from '../create/LocalLanguageSelects';
import { PreviewGrid } from '../create/PreviewGrid';
import { usePreviewList } from '../create/usePreviewList';
import { plainError } from '../create/plainError';

interface LocalImage {
  id: string;
  name: string;
  path?: string;
  file?: File;
  previewUrl: string;
}

export function LocalTab() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [inShell] = useState(isDesktopShell);
  const [pair, setPair] = useStoredLanguagePair();
  const [creating, setCreating] = useState(false);
  const [error, setError] = useState<FileAccessErrorMessage | null>(null);
  const images = usePreviewList<LocalImage>();

  // One task at a time: a press while the readiness check or the creation runs does nothing.
  const busy = useRef(false);
  async function createTask(image: LocalImage) {
    if (busy.current) return;
    setError(null);
    if (!inShell || !image.path) return setError(plainError(t('translation.desktopOnly')));
    busy.current = true;
    setCreating(true);
    try {
      if (!(await isTranslationRuntimeReady())) return setError(plainError(t('translation.pythonMissing')));
      const task = await createTranslationTaskFromPath(image.path, pair.sourceLang, pair.targetLang);
      navigate(`/task/${task.id}`);
    } catch (failure) {
      setError(describeFileAccessError(failure, 'translation.createFailed'));
    } finally {
      busy.current = false;
      setCreating(false);
    }
  }

  function addImages(added: LocalImage[]) {
    if (added.length === 0) return;
    images.add(added);
    void createTask(added[0]);
  }

  async function pickNative() {
    setError(null);
    let paths: string[];
    try {
      paths = await pickSecurityScopedImageFiles(true);
    } catch (failure) {
      return setError(describeFileAccessError(failure, 'translation.fileAccessDenied'));
    }
    const read: LocalImage[] = [];
    for (const path of paths) {
      try {
        const bytes = await readSecurityScopedFile(path);
        read.push({ id: path, name: pathFileName(path), path, previewUrl: URL.createObjectURL(new Blob([bytes as BlobPart])) });
      } catch (failure) {
        setError(describeFileAccessError(failure, 'translation.fileReadRetry'));
      }
    }
    addImages(read);
  }

  function takeFiles(files: File[]) {
    addImages(
      files
        .filter((file) => isAcceptedFile(file, 'local'))
        .map((file) => ({ id: browserFileId(file), name: file.name, file, previewUrl: URL.createObjectURL(file) })),
    );
  }

  return (
    <div className="space-y-4">
      <LocalEngineCard />
      <div className="flex gap-3">
        <LocalLanguageSelects pair={pair} onChange={setPair} disabled={creating} />
      </div>
      <DropZone
        title={creating ? t('translation.creatingTask') : inShell ? t('home.dropHintClick') : t('home.dropHint')}
        hint={t('home.formats')}
        buttonLabel={t('home.selectImage')}
        accept={acceptList('local')}
        busy={creating}
        onNativePick={inShell ? () => void pickNative() : undefined}
        onFiles={takeFiles}
      />
      {error && <FileAccessErrorBanner error={error} />}
      {images.entries.length > 0 && (
        <div className="space-y-2">
          <p className="text-sm text-muted-foreground">{t('home.selectedCount', { count: images.entries.length })}</p>
          <PreviewGrid entries={images.entries} disabled={creating} onPress={(image) => void createTask(image)} onRemove={images.remove} />
        </div>
      )}
    </div>
  );
}
