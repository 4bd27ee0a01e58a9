// The account panel at the top of both cloud tabs.
import { Cloud } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Button } from '../ui/Button';
import { Spinner } from '../ui/Spinner';
import { accountLabel } from './authSession';
import { useAuth } from './AuthProvider';
import { openRechargePage } from './recharge';

export function AccountCard() {
  const { t } = useTranslation();
  const auth = useAuth();
  const session = auth.isAuthenticated ? auth.session : null;

  return (
    <section className="rounded-lg border bg-card p-4 text-card-foreground">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <div className="flex min-w-0 items-center gap-3">
          <Cloud aria-hidden="true" className="size-5 shrink-0 text-primary" />
          <div className="min-w-0">
            <h2 className="text-sm font-semibold">{t('cloud.accountTitle')}</h2>
            <p className="text-xs text-muted-foreground">{t('createTab.cloudHint')}</p>
          </div>
        </div>
        <div className="flex min-w-0 items-center gap-2">
          {auth.loading ? (
            <span className="text-sm text-muted-foreground">{t('cloud.checkingLogin')}</span>
          ) : session ? (
            <>
              <span className="max-w-48 truncate text-sm font-medium">{accountLabel(session)}</span>
              <span className="rounded-full bg-secondary px-2 py-0.5 text-xs text-secondary-foreground">
                {t('cloud.pointsBalance', { balance: session.pointsBalance ?? 0 })}
              </span>
              <Button size="sm" variant="outline" onClick={openRechargePage}>
                {t('cloud.recharge')}
              </Button>
              <Button size="sm" variant="ghost" onClick={auth.logout}>
                {t('cloud.logout')}
              </Button>
            </>
          ) : (
            // The failure is shown from the account state below.
            <Button size="sm" disabled={auth.loginPending} onClick={() => auth.loginWithBrowser().catch(() => undefined)}>
              {auth.loginPending ? (
                <>
                  <Spinner />
                  {t('cloud.waitingBrowser')}
                </>
              ) : (
                t('cloud.login')
              )}
            </Button>
          )}
        </div>
      </div>
      {auth.error && <p className="mt-2 text-sm break-words text-destructive">{auth.error}</p>}
      {!auth.loading && !session && <p className="mt-2 text-xs text-muted-foreground">{t('cloud.loginHint')}</p>}
    </section>
  );
}
