import type { ReactNode } from 'react';

// The cloud account state shared by every view; the account client fills it in.
export function AuthProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
