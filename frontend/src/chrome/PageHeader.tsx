import { ArrowLeft } from 'lucide-react';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../ui/Button';
import { LanguageMenu } from './LanguageMenu';
import { ThemeMenu } from './ThemeMenu';

// The bar above every page: a way back where the page has one, the page's own title, then the theme
// and language menus.
export function PageHeader({ onBack, children }: { onBack?: () => void; children: ReactNode }) {
  const { t } = useTranslation();
  return (
    <header className="flex h-14 shrink-0 items-center justify-between gap-2 border-b px-4">
      <div className="flex min-w-0 flex-1 items-center gap-3">
        {onBack && (
          <Button variant="ghost" size="sm" onClick={onBack}>
            <ArrowLeft />
            {t('editor.back')}
          </Button>
        )}
        {children}
      </div>
      <div className="flex items-center gap-1">
        <ThemeMenu />
        <LanguageMenu />
      </div>
    </header>
  );
}
