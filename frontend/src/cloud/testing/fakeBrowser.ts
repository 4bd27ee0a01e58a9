// What the cloud modules need of a browser, for tests under node: local storage, the shell and fetch.
import { vi } from 'vitest';

export class MemoryStorage {
  private items = new Map<string, string>();
  getItem(key: string) {
    return this.items.has(key) ? this.items.get(key)! : null;
  }
  setItem(key: string, value: string) {
    this.items.set(key, String(value));
  }
  removeItem(key: string) {
    this.items.delete(key);
  }
  clear() {
    this.items.clear();
  }
}

export interface RecordedRequest {
  method: string;
  url: string;
  headers: Record<string, string>;
  body: RequestInit['body'];
}

export interface Answer {
  status?: number;
  json?: unknown;
  body?: string;
}
export type Reply = Answer | ((request: RecordedRequest) => Answer | Promise<Answer>);

// Answers requests by "METHOD path" (a trailing "*" matches a prefix); each route takes its replies in
// turn and keeps answering with the last one.
export function fakeCloud(routes: Record<string, Reply[]>) {
  const requests: RecordedRequest[] = [];
  const fetch = vi.fn(async (url: string, init: RequestInit = {}) => {
    const path = new URL(url).pathname.replace(/^\/api/, '');
    const request: RecordedRequest = {
      method: init.method ?? 'GET',
      url,
      headers: { ...(init.headers as Record<string, string>) },
      body: init.body,
    };
    requests.push(request);
    const key = Object.keys(routes).find((name) => {
      const [method, pattern] = name.split(' ');
      return method === request.method && (pattern.endsWith('*') ? path.startsWith(pattern.slice(0, -1)) : path === pattern);
    });
    if (!key) return new Response('no route ' + path, { status: 404 });
    const replies = routes[key];
    const next = replies.length > 1 ? replies.shift()! : replies[0];
    const reply = typeof next === 'function' ? await next(request) : next;
    const text = reply.json !== undefined ? JSON.stringify(reply.json) : (reply.body ?? '');
    return new Response(text, { status: reply.status ?? 200 });
  });
  vi.stubGlobal('fetch', fetch);
  return { requests, fetch, sent: (method: string, path: string) => requests.filter((r) => r.method === method && new URL(r.url).pathname.endsWith(path)) };
}

export interface FakeShell {
  invoke: ReturnType<typeof vi.fn>;
  plugin: ReturnType<typeof vi.fn>;
  assetBase: string;
}

// A page with local storage and, unless told otherwise, the desktop shell.
export function fakePage(shell: Partial<FakeShell> | null = {}) {
  const storage = new MemoryStorage();
  const fullShell =
    shell === null ? undefined : { invoke: vi.fn(), plugin: vi.fn(async () => null), assetBase: 'asset://localhost/', ...shell };
  vi.stubGlobal('window', { __QUORVIN_SHELL__: fullShell, localStorage: storage, addEventListener: vi.fn(), removeEventListener: vi.fn() });
  vi.stubGlobal('document', { documentElement: { getAttribute: (name: string) => (name === 'lang' ? 'zh-CN' : null) } });
  return { storage, shell: fullShell };
}
