import { createContext, useCallback, useContext, useEffect, useRef, useState, type ReactNode } from 'react';
import { loadOnce } from './loadOnce';
import { useLoadAfterPaint } from './useLoadAfterPaint';

export interface ConfirmRequest {
  title: string;
  message: string;
  confirmLabel?: string;
  cancelLabel?: string;
  destructive?: boolean;
}

type Confirm = (request: ConfirmRequest) => Promise<boolean>;

// A request's answer, and a way to take the request back while its dialog is not shown yet.
type Ask = (request: ConfirmRequest) => { answer: Promise<boolean>; withdraw: () => void };

const ConfirmContext = createContext<Ask | null>(null);

export type ConfirmDialogCode = typeof import('./ConfirmDialogPopup');

// The dialog's code is not needed for the first frame: it comes after the first paint, and a request
// made before it is in shows the dialog once it is. When the code cannot be loaded, the request is
// answered as dismissed, so nothing destructive runs unasked; the next request tries the load again.
export function deferredConfirmDialog(load: () => Promise<ConfirmDialogCode>) {
  const dialogCode = loadOnce(load);

  return function ConfirmDialogProvider({ children }: { children: ReactNode }) {
    const [code, setCode] = useState(dialogCode.current);
    const [request, setRequest] = useState<ConfirmRequest | null>(null);
    const [open, setOpen] = useState(false);
    const answer = useRef<((confirmed: boolean) => void) | null>(null);

    const settle = useCallback((confirmed: boolean) => {
      answer.current?.(confirmed);
      answer.current = null;
      setOpen(false);
    }, []);

    const ask = useCallback<Ask>(
      (next) => {
        // A new request answers a pending one as dismissed.
        answer.current?.(false);
        setRequest(next);
        setOpen(true);
        let resolve: (confirmed: boolean) => void = () => undefined;
        const promise = new Promise<boolean>((r) => (resolve = r));
        answer.current = resolve;
        const unanswered = () => answer.current === resolve && !dialogCode.current();
        if (!dialogCode.current()) dialogCode.load().then(setCode, () => unanswered() && settle(false));
        return { answer: promise, withdraw: () => unanswered() && settle(false) };
      },
      [settle],
    );

    useLoadAfterPaint(dialogCode, setCode);

    return (
      <ConfirmContext.Provider value={ask}>
        {children}
        {code && request && <code.ConfirmDialogPopup request={request} open={open} settle={settle} />}
      </ConfirmContext.Provider>
    );
  };
}

export const ConfirmDialogProvider = deferredConfirmDialog(() => import('./ConfirmDialogPopup'));

// A component that goes away takes back its requests whose dialog has not been shown yet, so a dialog
// never comes up later over a page that no longer asks.
export function useConfirm(): Confirm {
  const ask = useContext(ConfirmContext);
  if (!ask) throw new Error('useConfirm outside ConfirmDialogProvider');
  const pending = useRef(new Set<() => void>());
  useEffect(() => {
    const withdrawals = pending.current;
    return () => withdrawals.forEach((withdraw) => withdraw());
  }, []);
  return useCallback<Confirm>(
    (request) => {
      const { answer, withdraw } = ask(request);
      pending.current.add(withdraw);
      return answer.finally(() => pending.current.delete(withdraw));
    },
    [ask],
  );
}
