import { useTranslation } from 'react-i18next';
import type { EngineWarmupStatus } from '../backend/records';

type DotState = 'ready' | 'pending' | 'error';

const DOT_CLASS: Record<DotState, string> = {
  ready: 'bg-emerald-500 shadow-[0_0_6px] shadow-emerald-500/70',
  pending: 'bg-amber-500 shadow-[0_0_6px] shadow-amber-500/70 animate-pulse',
  error: 'bg-red-500 shadow-[0_0_6px] shadow-red-500/70',
};

export function engineDotState(serviceReady: boolean, status: EngineWarmupStatus): DotState {
  if (serviceReady) return 'ready';
  const hasError = status.error !== null;
  const warming = status.warming || (!status.ready && !hasError);
  return hasError && !warming ? 'error' : 'pending';
}

function Dot({ label, state }: { label: string; state: DotState }) {
  return (
    <span className="inline-flex items-center gap-1" title={label}>
      <span className={`inline-block size-2 rounded-full ${DOT_CLASS[state]}`} data-state={state} />
      {label}
    </span>
  );
}

export function EngineStatusBox({ status }: { status: EngineWarmupStatus | null }) {
  const { t } = useTranslation();
  if (!status) return null;
  const headline =
    status.error !== null ? (
      <p className="break-words text-destructive">{status.error}</p>
    ) : status.ready ? (
      <p className="text-emerald-600 dark:text-emerald-400">{t('translation.engineReady')}</p>
    ) : (
      <p className="text-amber-600 dark:text-amber-400">{t('translation.engineWarming')}</p>
    );
  return (
    <div role="status" className="space-y-1 border-t bg-muted/50 px-3 py-2 text-xs">
      {headline}
      <div className="flex flex-wrap gap-x-3 gap-y-1 text-muted-foreground">
        <Dot label={t('translation.engineServiceOcr')} state={engineDotState(status.ocrReady, status)} />
        <Dot label={t('translation.engineServiceInpaint')} state={engineDotState(status.inpaintReady, status)} />
      </div>
    </div>
  );
}
