import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button';
import { Spinner } from '../../ui/Spinner';
import { AppearanceSection } from './AppearanceSection';
import { TaskSettingsSection } from './TaskSettingsSection';
import { TranslatorSections } from './TranslatorSections';
import { useAppConfigForm } from './useAppConfigForm';

export function SettingsView() {
  const { t } = useTranslation();
  const form = useAppConfigForm();

  if (form.loading) {
    return (
      <div className="flex items-center justify-center gap-2 p-10 text-sm text-muted-foreground">
        <Spinner />
        {t('settings.loading')}
      </div>
    );
  }

  // Until the stored settings have loaded the fields stay closed, so nothing can overwrite them.
  const locked = form.saving || !form.loaded;
  return (
    <div className="mx-auto w-full max-w-3xl space-y-5 p-6">
      <div>
        <h1 className="text-xl font-semibold">{t('settings.title')}</h1>
        <p className="text-sm text-muted-foreground">{t('settings.subtitle')}</p>
      </div>
      <AppearanceSection />
      <TaskSettingsSection form={form} locked={locked} />
      {form.inShell && <TranslatorSections config={form.edited} edit={form.edit} locked={locked} />}
      {form.errorKey && (
        <p role="alert" className="text-sm text-destructive">
          {t(form.errorKey)}
        </p>
      )}
      {form.confirmed && <p className="text-sm text-primary">{t('settings.saved')}</p>}
      {form.inShell && (
        <Button disabled={!form.canSave} onClick={() => void form.save()}>
          {form.saving && <Spinner />}
          {form.saving ? t('settings.saving') : t('settings.save')}
        </Button>
      )}
    </div>
  );
}
