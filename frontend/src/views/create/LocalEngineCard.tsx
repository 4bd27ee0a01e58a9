import { Cpu } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { TranslatorBadges } from './TranslatorBadges';

export function LocalEngineCard() {
  const { t } = useTranslation();
  return (
    <section className="flex items-start gap-3 rounded-lg border bg-card p-4 text-card-foreground">
      <Cpu aria-hidden="true" className="mt-0.5 size-5 shrink-0 text-primary" />
      <div className="min-w-0 space-y-1">
        <h2 className="flex flex-wrap items-center gap-2 text-sm font-semibold">
          {t('createTab.local')}
          <TranslatorBadges />
        </h2>
        <p className="text-xs text-muted-foreground">{t('createTab.localHint')}</p>
      </div>
    </section>
  );
}
