import { AlertDialog } from '@base-ui/react/alert-dialog';
import { createContext, useCallback, useContext, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from './Button';
import { DIALOG_BACKDROP, DIALOG_DESCRIPTION, DIALOG_POPUP, DIALOG_TITLE } from './dialogParts';

export interface ConfirmRequest {
  title: string;
  message: string;
  confirmLabel?: string;
  cancelLabel?: string;
  destructive?: boolean;
}

type Confirm = (request: ConfirmRequest) => Promise<boolean>;

const ConfirmContext = createContext<Confirm | null>(null);

export function ConfirmDialogProvider({ children }: { children: ReactNode }) {
  const { t } = useTranslation();
  const [request, setRequest] = useState<ConfirmRequest | null>(null);
  const [open, setOpen] = useState(false);
  const answer = useRef<((confirmed: boolean) => void) | null>(null);

  const settle = useCallback((confirmed: boolean) => {
    answer.current?.(confirmed);
    answer.current = null;
    setOpen(false);
  }, []);

  const confirm = useCallback<Confirm>((next) => {
    // A new request answers a pending one as dismissed.
    answer.current?.(false);
    setRequest(next);
    setOpen(true);
    return new Promise<boolean>((resolve) => {
      answer.current = resolve;
    });
  }, []);

  return (
    <ConfirmContext.Provider value={confirm}>
      {children}
      <AlertDialog.Root open={open} onOpenChange={(next) => !next && settle(false)}>
        <AlertDialog.Portal>
          <AlertDialog.Backdrop className={DIALOG_BACKDROP} />
          <AlertDialog.Popup className={DIALOG_POPUP}>
            <AlertDialog.Title className={DIALOG_TITLE}>{request?.title}</AlertDialog.Title>
            <AlertDialog.Description className={`${DIALOG_DESCRIPTION} whitespace-pre-wrap break-words`}>{request?.message}</AlertDialog.Description>
            <div className="flex flex-wrap justify-end gap-2">
              <Button variant="outline" onClick={() => settle(false)}>
                {request?.cancelLabel ?? t('common.cancel')}
              </Button>
              <Button variant={request?.destructive ? 'destructive' : 'default'} onClick={() => settle(true)}>
                {request?.confirmLabel ?? t('common.confirm')}
              </Button>
            </div>
          </AlertDialog.Popup>
        </AlertDialog.Portal>
      </AlertDialog.Root>
    </ConfirmContext.Provider>
  );
}

export function useConfirm(): Confirm {
  const confirm = useContext(ConfirmContext);
  if (!confirm) throw new Error('useConfirm outside ConfirmDialogProvider');
  return confirm;
}
