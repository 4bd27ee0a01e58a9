import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../ui/Button';
import { openFilesAndFoldersPrivacySettings } from '../backend/commands';
import type { FileAccessErrorMessage } from './fileAccessError';

export function FileAccessErrorBanner({ error }: { error: FileAccessErrorMessage }) {
  const { t } = useTranslation();
  const [opening, setOpening] = useState(false);
  const [openFailed, setOpenFailed] = useState<string | null>(null);

  async function openSettings() {
    setOpening(true);
    setOpenFailed(null);
    try {
      await openFilesAndFoldersPrivacySettings();
    } catch (failure) {
      setOpenFailed(failure instanceof Error ? failure.message : t('translation.openFilesPrivacySettingsFailed'));
    } finally {
      setOpening(false);
    }
  }

  return (
    <div role="alert" className="rounded-md border border-destructive/60 bg-destructive/5 px-3 py-2 text-sm text-destructive">
      <p className="whitespace-pre-wrap break-words">{error.message}</p>
      {error.showSettingsButton && (
        <div className="mt-2 space-y-1">
          <Button variant="outline" size="sm" disabled={opening} onClick={openSettings}>
            {opening ? t('translation.openingFilesPrivacySettings') : t('translation.openFilesPrivacySettings')}
          </Button>
          {openFailed && <p className="text-xs">{openFailed}</p>}
        </div>
      )}
    </div>
  );
}
