// Waiting for the user to confirm a browser sign-in: polls the session until it ends or 5 minutes pass.
import { pollSignInSession, type ConfirmedSignIn } from './accountApi';

export const SIGN_IN_WAIT_LIMIT_MS = 300_000;
const MIN_POLL_DELAY_MS = 5_000;

// The wait before the next poll, never past the limit; null when no time is left.
export function nextSignInPollDelay(pollIntervalSeconds: unknown, elapsedMs: number): number | null {
  const left = SIGN_IN_WAIT_LIMIT_MS - elapsedMs;
  if (left <= 0) return null;
  const asked = typeof pollIntervalSeconds === 'number' && Number.isFinite(pollIntervalSeconds) ? pollIntervalSeconds * 1000 : 0;
  return Math.min(Math.max(MIN_POLL_DELAY_MS, asked), left);
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export async function waitForSignInConfirmation(sessionId: string, startedAt: number): Promise<ConfirmedSignIn> {
  for (;;) {
    const reply = await pollSignInSession(sessionId);
    if (reply.status === 'CONFIRMED') {
      if (!reply.session) throw new Error('登录会话已失效，请重试');
      const { userId, account, nickname, phone, accessToken, refreshToken } = reply.session;
      return { userId, account, nickname, phone, accessToken, refreshToken };
    }
    if (reply.status === 'EXPIRED' || reply.status === 'CANCELED') throw new Error('浏览器登录已过期或已取消');
    const delay = nextSignInPollDelay(reply.pollIntervalSeconds, Date.now() - startedAt);
    if (delay === null) break;
    await sleep(delay);
    if (Date.now() - startedAt >= SIGN_IN_WAIT_LIMIT_MS) break;
  }
  throw new Error('等待浏览器登录确认超时');
}
