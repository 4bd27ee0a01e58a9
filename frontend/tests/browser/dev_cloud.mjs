// The development cloud on a free loopback port, and the page's cloud host routed to it.
import { spawn } from 'node:child_process';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const SERVER = join(dirname(fileURLToPath(import.meta.url)), '../../../tests/fakes/cloud_service/server.py');
// The cloud address the page and the backend use when no other is configured.
export const CLOUD_API_BASE_URL = 'https://api.quorvin.com/api';

export async function startDevCloud() {
  const child = spawn('/usr/bin/python3', [SERVER], { stdio: ['pipe', 'pipe', 'inherit'] });
  const base = await new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).on('line', (line) => line.startsWith('listening ') && resolve(line.slice('listening '.length)));
    child.on('exit', (code) => reject(new Error(`the development cloud ended with ${code}`)));
  });
  const control = async (method, name, body) => {
    const reply = await fetch(`${base}/__control/${name}`, { method, body: body === undefined ? undefined : JSON.stringify(body) });
    return reply.json();
  };
  return {
    base,
    control,
    requests: () => control('GET', 'requests'),
    // Every request of the context to the cloud address goes to this service instead.
    async route(context) {
      await context.route(`${CLOUD_API_BASE_URL}/**`, async (route) => {
        const url = new URL(route.request().url());
        const target = base + url.pathname.slice(new URL(CLOUD_API_BASE_URL).pathname.length) + url.search;
        await route.fulfill({ response: await route.fetch({ url: target }) });
      });
    },
    async stop() {
      const ended = new Promise((resolve) => child.on('exit', resolve));
      child.stdin.end();
      await ended;
    },
  };
}
