import { useTranslation } from 'react-i18next';
import { Spinner } from '../../ui/Spinner';
import { progressText, wholePercent } from './setupProgress';
import { useRuntimeSetup } from './useRuntimeSetup';

// Full-screen first-run setup: downloads and installs the Python runtime, then opens the views.
export function RuntimeSetupScreen({ onComplete }: { onComplete: () => Promise<void> }) {
  const { t, i18n } = useTranslation();
  const { platform, bundledInstall, error, progress, busy, retry } = useRuntimeSetup(onComplete);
  const percent = progress?.percent ?? null;
  return (
    <div className="flex min-h-full items-center justify-center bg-[linear-gradient(135deg,#7c3aed_0%,#9333ea_45%,#c026d3_100%)] p-6">
      <main className="w-full max-w-[32rem] rounded-3xl bg-[#1e1e1e] p-8 text-center text-white shadow-2xl">
        <h1 className="text-2xl font-semibold">{t('runtimeSetup.title')}</h1>
        <p className="mt-2 text-sm text-white/70">{bundledInstall ? t('runtimeSetup.bundledSubtitle') : t('runtimeSetup.subtitle')}</p>
        {platform && <p className="mt-1 text-xs text-white/50">{t('runtimeSetup.platform', { platform })}</p>}
        {busy && (
          <div className="mt-8 flex flex-col items-center gap-3">
            <Spinner className="size-10 text-white/80" />
            <p className="text-sm text-white/80">{progress ? progressText(progress.message, i18n) : t('runtimeSetup.checking')}</p>
            {percent !== null && (
              <div className="w-full">
                <div
                  role="progressbar"
                  aria-valuemin={0}
                  aria-valuemax={100}
                  aria-valuenow={wholePercent(percent)}
                  className="h-1.5 w-full overflow-hidden rounded-full bg-white/10"
                >
                  <div className="h-full rounded-full bg-[#2c7bff] transition-[width]" style={{ width: `${wholePercent(percent)}%` }} />
                </div>
                <p className="mt-1 text-xs text-white/70">{wholePercent(percent)}%</p>
              </div>
            )}
          </div>
        )}
        {error && (
          <div className="mt-6 space-y-4">
            <div role="alert" className="space-y-1 break-words text-sm text-red-300">
              <p>{error.key ? t(error.key) : error.text}</p>
              {error.detail && <p className="text-xs text-red-300/80">{error.detail}</p>}
            </div>
            {!bundledInstall && (
              <button
                type="button"
                onClick={retry}
                className="w-full rounded-lg bg-[#2c7bff] px-4 py-2.5 text-sm font-medium text-white hover:bg-[#1a6ef5]"
              >
                {t('runtimeSetup.retry')}
              </button>
            )}
          </div>
        )}
      </main>
    </div>
  );
}
