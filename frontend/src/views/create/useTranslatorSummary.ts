// The stored translator settings as badges: read when a view shows them and after every settings save.
import { useEffect, useState } from 'react';
import { onWindowEvent } from '../../settings/windowEvents';
import { getAppConfig } from '../../backend/commands';
import { isDesktopShell } from '../../backend/shell';
import { NO_TRANSLATORS, translatorSummary, type TranslatorSummary } from '../settings/appConfigForm';

export function useTranslatorSummary(): TranslatorSummary {
  const [summary, setSummary] = useState(NO_TRANSLATORS);
  useEffect(() => {
    let shown = true;
    let generation = 0;
    const load = () => {
      const mine = ++generation;
      if (!isDesktopShell()) return;
      getAppConfig().then(
        (config) => shown && mine === generation && setSummary(translatorSummary(config)),
        () => shown && mine === generation && setSummary(NO_TRANSLATORS),
      );
    };
    load();
    const stop = onWindowEvent('quorvin:app-config-updated', load);
    return () => {
      shown = false;
      stop();
    };
  }, []);
  return summary;
}
