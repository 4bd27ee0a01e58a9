// Starts the application in serve mode with private folders and waits for its "serving" line.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

// args go after --serve (for example --dialog-script FILE); a function of the home folder may give them.
export async function startServeMode({ env = {}, args = [], prepare } = {}) {
  const home = mkdtempSync(join(tmpdir(), 'qv-browser-'));
  await prepare?.(home);
  const extra = typeof args === 'function' ? args(home) : args;
  const child = spawn(process.env.QV_APP, ['--serve', ...extra], {
    env: {
      ...process.env,
      HOME: home,
      PROGRAMDATA: join(home, 'programdata'),
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_RUNTIME_DIR: home,
      QUORVIN_SERVE_TOKEN: '',
      ...env,
    },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const url = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.on('line', (line) => {
      const match = /^serving (\S+)$/.exec(line);
      if (match) resolve(match[1]);
    });
    child.on('exit', (code) => reject(new Error(`the application ended with ${code} before serving`)));
  });
  return {
    home,
    url,
    origin: new URL(url).origin,
    async stop() {
      const ended = new Promise((resolve) => child.on('exit', resolve));
      child.kill('SIGTERM');
      await ended;
      rmSync(home, { recursive: true, force: true });
    },
  };
}
