import { createContext, useContext, useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from 'react';
import type { AuthSession } from './authSession';
import { CloudAccount, type AccountSnapshot } from './cloudAccount';

export const CLOUD_API_BASE_URL_CHANGED_EVENT = 'quorvin:cloud-api-base-url-changed';

export interface AuthState extends AccountSnapshot {
  isAuthenticated: boolean;
  loginWithBrowser: () => Promise<AuthSession | null>;
  logout: () => void;
  refreshProfile: (session: AuthSession) => Promise<AuthSession | null>;
}

const AuthContext = createContext<AuthState | null>(null);

export function AuthProvider({ children }: { children: ReactNode }) {
  const [account] = useState(() => new CloudAccount());
  const snapshot = useSyncExternalStore(account.subscribe, account.getSnapshot);

  useEffect(() => {
    void account.start();
    // Tokens belong to one service: another base URL means signing out.
    window.addEventListener(CLOUD_API_BASE_URL_CHANGED_EVENT, account.logout);
    return () => window.removeEventListener(CLOUD_API_BASE_URL_CHANGED_EVENT, account.logout);
  }, [account]);

  const value = useMemo<AuthState>(
    () => ({
      ...snapshot,
      isAuthenticated: Boolean(snapshot.session?.accessToken),
      loginWithBrowser: account.loginWithBrowser,
      logout: account.logout,
      refreshProfile: account.refreshProfile,
    }),
    [snapshot, account],
  );
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthState {
  const value = useContext(AuthContext);
  if (!value) throw new Error('useAuth must be used within AuthProvider');
  return value;
}
