// The account panel at the top of both cloud tabs.
import { useTranslation } from 'react-i18next';
import { accountLabel } from './authSession';
import { useAuth } from './AuthProvider';
import { openRechargePage } from './recharge';

function CloudIcon() {
  return (
    <svg className="account-card__icon" viewBox="0 0 24 24" width="20" height="20" fill="none" stroke="currentColor" strokeWidth="2" aria-hidden="true">
      <path d="M17.5 19H9a7 7 0 1 1 6.71-9h1.79a4.5 4.5 0 1 1 0 9Z" />
    </svg>
  );
}

export function AccountCard() {
  const { t } = useTranslation();
  const auth = useAuth();
  const session = auth.session;

  return (
    <section className="account-card">
      <div className="account-card__row">
        <div className="account-card__intro">
          <CloudIcon />
          <div>
            <div className="account-card__title">{t('cloud.accountTitle')}</div>
            <div className="account-card__hint">{t('createTab.cloudHint')}</div>
          </div>
        </div>
        <div className="account-card__actions">
          {auth.loading ? (
            <span className="account-card__status">{t('cloud.checkingLogin')}</span>
          ) : auth.isAuthenticated && session ? (
            <>
              <span className="account-card__name">{accountLabel(session)}</span>
              <span className="account-card__badge">{t('cloud.pointsBalance', { balance: session.pointsBalance ?? 0 })}</span>
              <button type="button" onClick={openRechargePage}>
                {t('cloud.recharge')}
              </button>
              <button type="button" onClick={auth.logout}>
                {t('cloud.logout')}
              </button>
            </>
          ) : (
            <button type="button" disabled={auth.loginPending} onClick={() => auth.loginWithBrowser().catch(() => undefined)}>
              {auth.loginPending ? (
                <>
                  <span className="spinner" aria-hidden="true" />
                  {t('cloud.waitingBrowser')}
                </>
              ) : (
                t('cloud.login')
              )}
            </button>
          )}
        </div>
      </div>
      {auth.error && <p className="account-card__error">{auth.error}</p>}
      {!auth.loading && !auth.isAuthenticated && <p className="account-card__hint">{t('cloud.loginHint')}</p>}
    </section>
  );
}
