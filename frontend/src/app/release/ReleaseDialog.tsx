import { Dialog } from '@base-ui/react/dialog';
import { useMemo, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { openUrl } from '../../backend/nativeShell';
import type { AppReleaseInfo } from '../../backend/records';
import { Button } from '../../ui/Button';
import { DIALOG_BACKDROP, DIALOG_DESCRIPTION, DIALOG_TITLE } from '../../ui/dialogParts';
import { formatPublishedAt, sanitizeReleaseNotes } from './releaseNotes';

interface Props {
  release: AppReleaseInfo;
  open: boolean;
  onClose: () => void;
}

// A forced release ignores every request to close: only the download button stays active.
export function ReleaseDialog({ release, open, onClose }: Props) {
  const { t, i18n } = useTranslation();
  const forced = release.forceUpdate;
  const notes = useMemo(
    () => sanitizeReleaseNotes(release.releaseNotesHtml || t('system.appUpdate.noReleaseNotes')),
    [release.releaseNotesHtml, t],
  );

  // Links in the notes open in the system's browser, never in the application window.
  function openNoteLink(event: MouseEvent<HTMLDivElement>) {
    const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (!link) return;
    // The shell's own link handler has already sent a Ctrl- or Shift-click to the opener.
    const sentByShell = event.defaultPrevented;
    event.preventDefault();
    if (sentByShell) return;
    const href = (link as HTMLAnchorElement).href;
    if (/^https?:/i.test(href)) openUrl(href).catch(() => undefined);
  }

  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && !forced && onClose()} disablePointerDismissal={forced}>
      <Dialog.Portal>
        <Dialog.Backdrop className={DIALOG_BACKDROP} />
        <Dialog.Popup className="app-update-dialog fixed left-1/2 top-1/2 z-50 w-[min(92%,520px)] -translate-x-1/2 -translate-y-1/2 rounded-lg border bg-background p-6 text-foreground shadow-lg outline-none">
          <div className="space-y-2">
            <Dialog.Title className={DIALOG_TITLE}>{forced ? t('system.appUpdate.titleForce') : t('system.appUpdate.title')}</Dialog.Title>
            <Dialog.Description className={DIALOG_DESCRIPTION}>
              {t('system.appUpdate.versionLabel', { version: release.version })}
              {release.publishedAt ? t('system.appUpdate.publishedAt', { date: formatPublishedAt(release.publishedAt, i18n.language) }) : ''}
            </Dialog.Description>
          </div>
          <div className="app-update-dialog__notes" onClick={openNoteLink} dangerouslySetInnerHTML={{ __html: notes }} />
          <div className="app-update-dialog__footer">
            {!forced && (
              <Button variant="outline" onClick={onClose}>
                {t('system.appUpdate.later')}
              </Button>
            )}
            <Button onClick={() => openUrl(release.downloadUrl).catch(() => undefined)}>{t('system.appUpdate.download')}</Button>
          </div>
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
