// The save mode and output folder both batch tabs share through local storage.
import { useState } from 'react';
import { LOCAL_SETTINGS, readSetting, removeSetting, SAVE_MODES, writeSetting } from '../../settings/localSettings';
import type { SaveMode } from '../../backend/records';

export const SAVE_MODE_LABEL_KEYS: Record<SaveMode, string> = {
  overwrite: 'batch.saveModeOverwrite',
  same_dir: 'batch.saveModeSameDir',
  custom_dir: 'batch.saveModeCustomDir',
};

export { SAVE_MODES };

export function useBatchChoices() {
  const [saveMode, setSaveMode] = useState<SaveMode>(() => readSetting(LOCAL_SETTINGS.batchSaveMode) ?? 'overwrite');
  const [outputDir, setOutputDir] = useState<string | null>(() => readSetting(LOCAL_SETTINGS.batchOutputDir)?.trim() || null);
  return {
    saveMode,
    outputDir,
    folderMissing: saveMode === 'custom_dir' && !outputDir,
    chooseSaveMode(mode: SaveMode) {
      writeSetting(LOCAL_SETTINGS.batchSaveMode, mode);
      setSaveMode(mode);
    },
    chooseOutputDir(path: string) {
      const trimmed = path.trim();
      if (trimmed) writeSetting(LOCAL_SETTINGS.batchOutputDir, trimmed);
      else removeSetting(LOCAL_SETTINGS.batchOutputDir);
      setOutputDir(trimmed || null);
    },
  };
}
