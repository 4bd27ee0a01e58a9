import { lazy, Suspense, useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { AppRoutes } from './AppRoutes';
import { afterFirstView } from './startup';
import { useReleaseCheck } from './release/useReleaseCheck';
import { RuntimeSetupScreen } from './runtime/RuntimeSetupScreen';
import { useRuntimeGate } from './runtime/useRuntimeGate';
import { Spinner } from '../ui/Spinner';

// Shown only when a newer release exists; it brings the sanitiser of the release notes.
const ReleaseDialog = lazy(() => import('./release/ReleaseDialog').then((module) => ({ default: module.ReleaseDialog })));

export function StartupGate() {
  const { t } = useTranslation();
  const gate = useRuntimeGate();
  const release = useReleaseCheck(gate.ready && !gate.checking);
  const [releaseOpen, setReleaseOpen] = useState(false);
  useEffect(() => setReleaseOpen(release !== null), [release]);
  useEffect(() => {
    if (!gate.checking) afterFirstView();
  }, [gate.checking]);

  if (gate.checking) {
    return (
      <div className="flex h-full items-center justify-center gap-2 text-sm text-muted-foreground">
        <Spinner />
        {t('runtimeSetup.checking')}
      </div>
    );
  }
  if (gate.needsSetup) return <RuntimeSetupScreen onComplete={gate.complete} />;
  return (
    <>
      <AppRoutes />
      {release && (
        <Suspense fallback={null}>
          <ReleaseDialog release={release} open={releaseOpen} onClose={() => setReleaseOpen(false)} />
        </Suspense>
      )}
    </>
  );
}
