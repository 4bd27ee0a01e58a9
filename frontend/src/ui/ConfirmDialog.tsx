import { createContext, lazy, Suspense, useCallback, useContext, useEffect, useRef, useState, type ReactNode } from 'react';
import { afterFirstPaint } from './afterFirstPaint';

export interface ConfirmRequest {
  title: string;
  message: string;
  confirmLabel?: string;
  cancelLabel?: string;
  destructive?: boolean;
}

type Confirm = (request: ConfirmRequest) => Promise<boolean>;

const ConfirmContext = createContext<Confirm | null>(null);

export type ConfirmDialogCode = typeof import('./ConfirmDialogPopup');

// The dialog's code is not needed for the first frame: it comes after the first paint, and a request
// made before it is in shows the dialog once it is.
export function deferredConfirmDialog(load: () => Promise<ConfirmDialogCode>) {
  const loadPopup = () => load().then((module) => ({ default: module.ConfirmDialogPopup }));
  const ConfirmDialogPopup = lazy(loadPopup);

  return function ConfirmDialogProvider({ children }: { children: ReactNode }) {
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

    useEffect(() => afterFirstPaint(() => void loadPopup().catch(() => undefined)), []);

    return (
      <ConfirmContext.Provider value={confirm}>
        {children}
        {request && (
          <Suspense fallback={null}>
            <ConfirmDialogPopup request={request} open={open} settle={settle} />
          </Suspense>
        )}
      </ConfirmContext.Provider>
    );
  };
}

export const ConfirmDialogProvider = deferredConfirmDialog(() => import('./ConfirmDialogPopup'));

export function useConfirm(): Confirm {
  const confirm = useContext(ConfirmContext);
  if (!confirm) throw new Error('useConfirm outside ConfirmDialogProvider');
  return confirm;
}
