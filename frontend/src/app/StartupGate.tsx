import { lazy, Suspense, useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { AppRoutes } from './AppRoutes';
import { afterFirstView } from './startup';
import { useReleaseCheck } from './release/useReleaseCheck';
import { useRuntimeGate } from './runtime/useRuntimeGate';
import { Spinner } from '../ui/Spinner';

// Shown only when a newer release exists; it brings the sanitiser of the release notes.
const ReleaseDialog = lazy(() => import('./release/ReleaseDialog').then((module) => ({ default: module.ReleaseDialog })));
// Shown only on a machine without the local engine, so the first paint of the views never waits for it.
const RuntimeSetupScreen = lazy(() => import('./runtime/RuntimeSetupScreen').then((module) => ({ default: module.RuntimeSetupScreen })));

export function StartupGate() {
  const { t } = useTranslation();
  const gate = useRuntimeGate();
  const release = useReleaseCheck(gate.ready && !gate.checking);
  const [releaseOpen, setReleaseOpen] = useState(false);
  useEffect(() => setReleaseOpen(release !== null), [release]);
  useEffect(() => {
    if (!gate.checking) afterFirstView();
  }, [gate.checking]);

  const checking = (
    <div className="flex h-full items-center justify-center gap-2 text-sm text-muted-foreground">
      <Spinner />
      {t('runtimeSetup.checking')}
    </div>
  );
  if (gate.checking) return checking;
  if (gate.needsSetup) {
    return (
      <Suspense fallback={checking}>
        <RuntimeSetupScreen onComplete={gate.complete} />
      </Suspense>
    );
  }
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
