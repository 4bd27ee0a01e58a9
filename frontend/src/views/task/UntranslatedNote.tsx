import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { sectionUrl } from '../../settings/sections';
import { Button } from '../../ui/Button';

// Says that a completed task's text was not translated, and leads to where a translator is set up.
export function UntranslatedNote({ note, className = '' }: { note: string | null | undefined; className?: string }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  if (!note) return null;
  return (
    <div role="note" className={`flex flex-wrap items-center gap-x-3 gap-y-2 rounded-md border border-amber-500/50 bg-amber-500/10 px-3 py-2 text-sm text-amber-900 dark:text-amber-200 ${className}`}>
      <p className="min-w-0 flex-1">{t('translation.untranslated')}</p>
      <Button variant="outline" size="sm" onClick={() => navigate(sectionUrl('settings'))}>
        {t('translation.setUpTranslator')}
      </Button>
    </div>
  );
}
