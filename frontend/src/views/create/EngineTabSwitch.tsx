// The two-item switch between the local and the cloud engine, shared by the New and Batch views.
import { Cloud, Cpu } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import type { EngineTab } from '../../settings/localSettings';
import { TranslatorBadges } from './TranslatorBadges';

export function EngineTabSwitch({ value, onChange }: { value: EngineTab; onChange: (tab: EngineTab) => void }) {
  const { t } = useTranslation();
  const item = (tab: EngineTab) =>
    `flex flex-1 items-center justify-center gap-2 rounded-md px-3 py-2 text-sm transition-colors ${
      value === tab ? 'bg-background font-medium shadow-sm' : 'text-muted-foreground hover:text-foreground'
    }`;
  const choose = (tab: EngineTab) => tab !== value && onChange(tab);
  return (
    <div role="radiogroup" className="flex gap-1 rounded-lg bg-muted p-1">
      <button type="button" role="radio" aria-checked={value === 'local'} className={item('local')} onClick={() => choose('local')}>
        <Cpu aria-hidden="true" className="size-4" />
        {t('createTab.local')}
        <TranslatorBadges />
      </button>
      <button type="button" role="radio" aria-checked={value === 'cloud'} className={item('cloud')} onClick={() => choose('cloud')}>
        <Cloud aria-hidden="true" className="size-4" />
        {t('createTab.cloud')}
      </button>
    </div>
  );
}
