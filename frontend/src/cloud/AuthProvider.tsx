import { createContext, useContext, useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from 'react';
import { onWindowEvent } from '../settings/windowEvents';
import type { AuthSession } from './authSession';
import { CloudAccount, type AccountSnapshot } from './cloudAccount';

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
    return onWindowEvent('quorvin:cloud-api-base-url-changed', account.logout);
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
