// The picked files of a batch tab, and the two pickers both tabs use.
import { useState } from 'react';
import { pickSecurityScopedDirectory, pickSecurityScopedImageFiles } from '../../backend/commands';
import { describeFileAccessError, type FileAccessErrorMessage } from '../../files/fileAccessError';
import { newEntries, pathFileName } from '../create/acceptedImages';

export interface BatchFile {
  id: string;
  path: string;
  name: string;
}

export function useBatchFiles(setError: (error: FileAccessErrorMessage | null) => void, chooseOutputDir: (path: string) => void) {
  const [files, setFiles] = useState<BatchFile[]>([]);

  async function addFiles() {
    setError(null);
    try {
      const paths = await pickSecurityScopedImageFiles(true);
      const picked = paths.map((path) => ({ id: path, path, name: pathFileName(path) }));
      setFiles((list) => [...list, ...newEntries(list, picked)]);
    } catch (failure) {
      setError(describeFileAccessError(failure, 'translation.fileAccessDenied'));
    }
  }

  async function pickOutputDir() {
    setError(null);
    try {
      const folder = await pickSecurityScopedDirectory();
      if (folder !== null) chooseOutputDir(folder);
    } catch (failure) {
      setError(describeFileAccessError(failure, 'translation.fileAccessDenied'));
    }
  }

  return {
    files,
    addFiles,
    pickOutputDir,
    remove: (file: BatchFile) => setFiles((list) => list.filter((item) => item.id !== file.id)),
    removeAll: (gone: readonly BatchFile[]) => setFiles((list) => list.filter((item) => !gone.includes(item))),
  };
}
