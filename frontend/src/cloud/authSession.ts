// The signed-in user as the page keeps it in local storage, tokens included.
import { LOCAL_SETTINGS, readSetting, removeSetting, writeSetting } from '../settings/localSettings';

export interface AuthSession {
  userId?: unknown;
  account?: string;
  nickname?: string;
  phone?: string;
  accessToken: string;
  refreshToken?: string;
  pointsBalance?: number;
  points?: unknown;
  membership?: unknown;
}

export interface UserProfile {
  userId?: unknown;
  account?: string;
  nickname?: string;
  phone?: string;
  pointsBalance?: number;
  points?: unknown;
  membership?: unknown;
}

export function readStoredSession(): AuthSession | null {
  try {
    const value: unknown = JSON.parse(readSetting(LOCAL_SETTINGS.authSession) ?? '');
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as AuthSession) : null;
  } catch {
    return null;
  }
}

export function storeSession(session: AuthSession): void {
  writeSetting(LOCAL_SETTINGS.authSession, JSON.stringify(session));
}

export function forgetStoredSession(): void {
  removeSetting(LOCAL_SETTINGS.authSession);
}

// The profile replaces all seven profile fields: one it lacks becomes absent.
export function mergeProfile(session: AuthSession, profile: UserProfile, accessToken: string): AuthSession {
  return {
    userId: profile.userId,
    account: profile.account,
    nickname: profile.nickname,
    phone: profile.phone,
    accessToken,
    refreshToken: session.refreshToken,
    pointsBalance: profile.pointsBalance,
    points: profile.points,
    membership: profile.membership,
  };
}

// What the account card shows for the user: the first name that is set.
export function accountLabel(session: AuthSession): string {
  for (const value of [session.nickname, session.account, session.userId]) {
    if (value !== undefined && value !== null && String(value) !== '') return String(value);
  }
  return '';
}
