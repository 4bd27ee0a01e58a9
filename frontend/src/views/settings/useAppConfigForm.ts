// The backend settings as the form edits them. Nothing can be saved before the stored settings have
// loaded, so a failed load never lets the defaults overwrite stored keys.
import { useEffect, useState } from 'react';
import { dispatchWindowEvent } from '../../settings/windowEvents';
import { getAppConfig, setAppConfig } from '../../backend/commands';
import type { AppConfig } from '../../backend/records';
import { isDesktopShell } from '../../backend/shell';
import { configChanged, DEFAULT_APP_CONFIG } from './appConfigForm';

export interface AppConfigFormState {
  edited: AppConfig;
  saved: AppConfig;
  loading: boolean;
  loaded: boolean;
  saving: boolean;
  inShell: boolean;
  errorKey: string | null;
  confirmed: boolean;
}

export function useAppConfigForm() {
  const [state, setState] = useState<AppConfigFormState>({
    edited: DEFAULT_APP_CONFIG,
    saved: DEFAULT_APP_CONFIG,
    loading: true,
    loaded: false,
    saving: false,
    inShell: false,
    errorKey: null,
    confirmed: false,
  });

  useEffect(() => {
    let shown = true;
    const inShell = isDesktopShell();
    if (!inShell) {
      setState((previous) => ({ ...previous, loading: false, inShell }));
      return;
    }
    setState((previous) => ({ ...previous, inShell, loading: true, errorKey: null }));
    getAppConfig().then(
      (config) => shown && setState((previous) => ({ ...previous, edited: config, saved: config, loaded: true, loading: false })),
      () => shown && setState((previous) => ({ ...previous, errorKey: 'settings.loadFailed', loading: false })),
    );
    return () => {
      shown = false;
    };
  }, []);

  const edit = (change: Partial<AppConfig>) => setState((previous) => ({ ...previous, edited: { ...previous.edited, ...change } }));

  async function save() {
    const config = state.edited;
    setState((previous) => ({ ...previous, saving: true, errorKey: null, confirmed: false }));
    try {
      const stored = await setAppConfig(config);
      setState((previous) => ({ ...previous, saved: stored, confirmed: true, saving: false }));
      dispatchWindowEvent('quorvin:app-config-updated', undefined);
    } catch {
      setState((previous) => ({ ...previous, errorKey: 'settings.saveFailed', saving: false }));
    }
  }

  const canSave = state.inShell && state.loaded && !state.saving && configChanged(state.edited, state.saved);
  return { ...state, edit, save, canSave };
}
