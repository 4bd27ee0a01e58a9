import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CloudAccount } from './cloudAccount';
import { fakeCloud, fakePage, type MemoryStorage } from './testing/fakeBrowser';

const TOKEN = 'qvat.user.signature';
const SESSION_KEY = 'quorvin-auth-session';
const profile = { userId: 9, account: 'ann@example.com', nickname: 'Ann', phone: '', pointsBalance: 120, membership: null };
const confirmed = { userId: 9, account: 'ann@example.com', nickname: 'Ann', phone: '', accessToken: ` ${TOKEN} `, refreshToken: 'refresh' };

describe('cloud account', () => {
  let storage: MemoryStorage;
  let shell: ReturnType<typeof fakePage>['shell'];
  beforeEach(() => {
    vi.useFakeTimers();
    ({ storage, shell } = fakePage({ plugin: vi.fn(async (op: string) => (op === 'app.version' ? ' 1.4.1 ' : null)) }));
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  describe('start-up check', () => {
    it('checks a well-formed stored token against the profile and stores the merged session', async () => {
      storage.setItem(SESSION_KEY, JSON.stringify({ accessToken: TOKEN, refreshToken: 'r', nickname: 'stale' }));
      const cloud = fakeCloud({ 'GET /users/me': [{ json: profile }] });
      const account = new CloudAccount();
      await account.start();
      expect(cloud.requests).toHaveLength(1);
      expect(cloud.requests[0].headers).toEqual({ 'Content-Type': 'application/json', Authorization: 'Bearer ' + TOKEN });
      expect(account.getSnapshot()).toMatchObject({ loading: false, error: null, session: { nickname: 'Ann', pointsBalance: 120, refreshToken: 'r' } });
      expect(JSON.parse(storage.getItem(SESSION_KEY)!).pointsBalance).toBe(120);
    });

    it.each(['qvat.user', 'other.user.signature', 'qvat..signature', 'qvat.user.'])(
      'forgets the token %j silently, without asking the service',
      async (token) => {
        storage.setItem(SESSION_KEY, JSON.stringify({ accessToken: token }));
        const cloud = fakeCloud({});
        const account = new CloudAccount();
        await account.start();
        expect(cloud.requests).toHaveLength(0);
        expect(account.getSnapshot()).toMatchObject({ session: null, error: null, loading: false });
        expect(storage.getItem(SESSION_KEY)).toBeNull();
      },
    );

    it.each([
      ['the reply body', { status: 401, body: '{"message":"Unauthorized"}' }, '{"message":"Unauthorized"}'],
      ['the fixed text for an empty body', { status: 500, body: '' }, '云端请求失败'],
    ])('a rejected profile read removes the session and shows %s', async (_name, reply, message) => {
      storage.setItem(SESSION_KEY, JSON.stringify({ accessToken: TOKEN }));
      fakeCloud({ 'GET /users/me': [reply] });
      const account = new CloudAccount();
      await account.start();
      expect(account.getSnapshot()).toMatchObject({ session: null, error: message, loading: false });
      expect(storage.getItem(SESSION_KEY)).toBeNull();
    });

    it('a profile read that hangs ends after 15 s with the time-out text naming the base URL', async () => {
      storage.setItem(SESSION_KEY, JSON.stringify({ accessToken: TOKEN }));
      vi.stubGlobal('fetch', (_url: string, init: RequestInit) => new Promise((_resolve, reject) => init.signal!.addEventListener('abort', () => reject(new Error('aborted')))));
      const account = new CloudAccount();
      const started = account.start();
      await vi.advanceTimersByTimeAsync(15_000);
      await started;
      expect(account.getSnapshot().error).toMatch(/^连接云端超时（https?:\/\/.+）$/);
      expect(storage.getItem(SESSION_KEY)).toBeNull();
    });

    it('an unreadable stored session reads as none', async () => {
      storage.setItem(SESSION_KEY, '{not json');
      fakeCloud({});
      const account = new CloudAccount();
      await account.start();
      expect(account.getSnapshot()).toMatchObject({ session: null, error: null, loading: false });
    });
  });

  describe('browser sign-in', () => {
    it('creates a session, opens its address, polls until confirmed and stores the profile', async () => {
      const cloud = fakeCloud({
        'POST /auth/client-login/sessions': [{ json: { sessionId: 'a/b', loginUrl: 'https://cloud.example/confirm?s=1' } }],
        'GET /auth/client-login/sessions/*': [{ json: { status: 'PENDING', pollIntervalSeconds: 12 } }, { json: { status: 'CONFIRMED', session: confirmed } }],
        'GET /users/me': [{ json: profile }],
      });
      const account = new CloudAccount();
      const login = account.loginWithBrowser();
      expect(account.getSnapshot().loginPending).toBe(true);
      await vi.advanceTimersByTimeAsync(11_999);
      expect(cloud.sent('GET', '/sessions/a%2Fb')).toHaveLength(1);
      await vi.advanceTimersByTimeAsync(1);
      await expect(login).resolves.toMatchObject({ accessToken: TOKEN, nickname: 'Ann', pointsBalance: 120 });

      expect(shell!.plugin).toHaveBeenCalledWith('opener.open_url', { url: 'https://cloud.example/confirm?s=1' });
      const created = JSON.parse(String(cloud.sent('POST', '/auth/client-login/sessions')[0].body));
      expect(Object.keys(created)).toEqual(['clientType', 'deviceId', 'clientVersion']);
      expect(created).toMatchObject({ clientType: 'desktop', clientVersion: '1.4.1' });
      expect(created.deviceId).toMatch(/^desktop_[0-9a-f]{16}$/);
      expect(cloud.sent('GET', '/users/me')[0].headers.Authorization).toBe('Bearer ' + TOKEN);
      expect(JSON.parse(storage.getItem(SESSION_KEY)!)).toMatchObject({ accessToken: TOKEN, refreshToken: 'refresh' });
      expect(account.getSnapshot()).toMatchObject({ loginPending: false, error: null });
    });

    it('reuses the device id and leaves the version out when the shell cannot tell it', async () => {
      shell!.plugin.mockImplementation(async (op: string) => {
        if (op === 'app.version') throw 'no version';
        return null;
      });
      storage.setItem('quorvin-translate-device-id', 'desktop_0123456789abcdef');
      const cloud = fakeCloud({
        'POST /auth/client-login/sessions': [{ json: { sessionId: 's', loginUrl: 'https://x/' } }],
        'GET /auth/client-login/sessions/*': [{ json: { status: 'CANCELED' } }],
      });
      await expect(new CloudAccount().loginWithBrowser()).rejects.toThrow();
      expect(JSON.parse(String(cloud.requests[0].body))).toEqual({ clientType: 'desktop', deviceId: 'desktop_0123456789abcdef' });
    });

    it.each([
      ['a cancelled session', [{ json: { status: 'CANCELED' } }], '浏览器登录已过期或已取消'],
      ['an expired session', [{ json: { status: 'EXPIRED' } }], '浏览器登录已过期或已取消'],
      ['a confirmation without a session', [{ json: { status: 'CONFIRMED' } }], '登录会话已失效，请重试'],
      ['a failed poll, not retried', [{ status: 502, body: 'bad gateway' }], 'bad gateway'],
    ])('%s fails with its text and stores nothing', async (_name, polls, message) => {
      const cloud = fakeCloud({
        'POST /auth/client-login/sessions': [{ json: { sessionId: 's', loginUrl: 'https://x/' } }],
        'GET /auth/client-login/sessions/*': polls,
      });
      const account = new CloudAccount();
      await expect(account.loginWithBrowser()).rejects.toThrow(message);
      expect(account.getSnapshot()).toMatchObject({ loginPending: false, error: message, session: null });
      expect(storage.getItem(SESSION_KEY)).toBeNull();
      expect(cloud.sent('GET', '/sessions/s')).toHaveLength(1);
    });

    it('gives up after 5 minutes of polls at least 5 s apart', async () => {
      const cloud = fakeCloud({
        'POST /auth/client-login/sessions': [{ json: { sessionId: 's', loginUrl: 'https://x/' } }],
        'GET /auth/client-login/sessions/*': [{ json: { status: 'PENDING', pollIntervalSeconds: 0 } }],
      });
      const account = new CloudAccount();
      const login = account.loginWithBrowser().catch((error: Error) => error.message);
      await vi.advanceTimersByTimeAsync(300_000);
      expect(await login).toBe('等待浏览器登录确认超时');
      expect(cloud.sent('GET', '/sessions/s')).toHaveLength(60);
    });

    it('a confirmed token that is not well-formed signs nobody in and sets no error', async () => {
      fakeCloud({
        'POST /auth/client-login/sessions': [{ json: { sessionId: 's', loginUrl: 'https://x/' } }],
        'GET /auth/client-login/sessions/*': [{ json: { status: 'CONFIRMED', session: { ...confirmed, accessToken: 'jwt.like' } } }],
      });
      const account = new CloudAccount();
      await expect(account.loginWithBrowser()).resolves.toBeNull();
      expect(account.getSnapshot()).toMatchObject({ session: null, error: null });
    });
  });

  it('signing out forgets the stored session and the error', async () => {
    storage.setItem(SESSION_KEY, JSON.stringify({ accessToken: 'bad' }));
    fakeCloud({});
    const account = new CloudAccount();
    storage.setItem(SESSION_KEY, JSON.stringify({ accessToken: TOKEN }));
    account.logout();
    expect(storage.getItem(SESSION_KEY)).toBeNull();
    expect(account.getSnapshot()).toMatchObject({ session: null, error: null });
  });
});
