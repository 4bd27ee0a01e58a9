import { useTranslation } from 'react-i18next';
import { useEngineStatus } from '../../chrome/useEngineStatus';
import { clampConcurrency, fillsClassically, MAX_CONCURRENT, MIN_CONCURRENT } from './appConfigForm';
import { INPUT_CLASS, SettingsSection } from './SettingParts';
import type { useAppConfigForm } from './useAppConfigForm';

export function TaskSettingsSection({ form, locked }: { form: ReturnType<typeof useAppConfigForm>; locked: boolean }) {
  const { t } = useTranslation();
  // The engine's status, followed until its warm-up ends, says what fill each model name gives.
  const fills = useEngineStatus()?.inpaintFills;
  const model = form.edited.inpaintModel === 'migan' ? 'migan' : 'lama';
  return (
    <SettingsSection title={t('settings.tasks')} hint={t('settings.tasksHint')}>
      {form.inShell ? (
        <>
          <div className="space-y-1">
            <label htmlFor="max-concurrent" className="block text-sm font-medium">
              {t('settings.maxConcurrent')}
            </label>
            <input
              id="max-concurrent"
              type="number"
              min={MIN_CONCURRENT}
              max={MAX_CONCURRENT}
              value={form.edited.maxConcurrentTasks}
              disabled={locked}
              onChange={(event) => form.edit({ maxConcurrentTasks: clampConcurrency(event.target.value) })}
              className={`${INPUT_CLASS} max-w-32`}
            />
            <p className="text-xs text-muted-foreground">{t('settings.maxConcurrentHint', { min: MIN_CONCURRENT, max: MAX_CONCURRENT })}</p>
          </div>
          <div className="space-y-1">
            <label htmlFor="inpaint-model" className="block text-sm font-medium">
              {t('settings.inpaintModel')}
            </label>
            <select
              id="inpaint-model"
              value={model}
              disabled={locked}
              onChange={(event) => form.edit({ inpaintModel: event.target.value })}
              className={`${INPUT_CLASS} max-w-60`}
            >
              <option value="lama">{t('settings.inpaintModelLama')}</option>
              <option value="migan">{t('settings.inpaintModelMigan')}</option>
            </select>
            {fillsClassically(fills, model) && (
              <p className="text-xs text-muted-foreground">{t('settings.inpaintModelClassical')}</p>
            )}
          </div>
        </>
      ) : (
        <p className="text-sm text-muted-foreground">{t('settings.desktopOnly')}</p>
      )}
    </SettingsSection>
  );
}

