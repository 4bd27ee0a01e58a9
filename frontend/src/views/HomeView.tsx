import { useEffect, useState } from 'react';
import { invokeCommand, isDesktopShell } from '../backend/shell';

type RuntimeState = { kind: 'checking' } | { kind: 'ready'; ready: boolean } | { kind: 'failed'; message: string };

export function HomeView() {
  const [runtime, setRuntime] = useState<RuntimeState>({ kind: 'checking' });

  useEffect(() => {
    if (!isDesktopShell()) return;
    let current = true;
    invokeCommand<boolean>('is_translation_runtime_ready')
      .then((ready) => {
        if (current) setRuntime({ kind: 'ready', ready });
        return invokeCommand('append_diagnostic_log', { category: 'startup', message: `frontend started; runtime ready: ${ready}` });
      })
      .catch((message) => current && setRuntime({ kind: 'failed', message: String(message) }));
    return () => {
      current = false;
    };
  }, []);

  return (
    <main>
      <h1>岚舟图片翻译</h1>
      <p data-testid="runtime-status">
        {!isDesktopShell()
          ? 'Desktop shell not available'
          : runtime.kind === 'checking'
            ? 'Checking the translation runtime…'
            : runtime.kind === 'failed'
              ? runtime.message
              : runtime.ready
                ? 'Translation runtime ready'
                : 'Translation runtime not installed'}
      </p>
    </main>
  );
}
