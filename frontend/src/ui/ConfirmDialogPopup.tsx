import { AlertDialog } from '@base-ui/react/alert-dialog';
import { useTranslation } from 'react-i18next';
import { Button } from './Button';
import type { ConfirmRequest } from './ConfirmDialog';
import { DIALOG_BACKDROP, DIALOG_DESCRIPTION, DIALOG_POPUP, DIALOG_TITLE } from './dialogParts';

export function ConfirmDialogPopup({ request, open, settle }: { request: ConfirmRequest; open: boolean; settle: (confirmed: boolean) => void }) {
  const { t } = useTranslation();
  return (
    <AlertDialog.Root open={open} onOpenChange={(next) => !next && settle(false)}>
      <AlertDialog.Portal>
        <AlertDialog.Backdrop className={DIALOG_BACKDROP} />
        <AlertDialog.Popup className={DIALOG_POPUP}>
          <AlertDialog.Title className={DIALOG_TITLE}>{request.title}</AlertDialog.Title>
          <AlertDialog.Description className={`${DIALOG_DESCRIPTION} whitespace-pre-wrap break-words`}>{request.message}</AlertDialog.Description>
          <div className="flex flex-wrap justify-end gap-2">
            <Button variant="outline" onClick={() => settle(false)}>
              {request.cancelLabel ?? t('common.cancel')}
            </Button>
            <Button variant={request.destructive ? 'destructive' : 'default'} onClick={() => settle(true)}>
              {request.confirmLabel ?? t('common.confirm')}
            </Button>
          </div>
        </AlertDialog.Popup>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}
