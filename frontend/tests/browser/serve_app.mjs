// Starts the application in serve mode with private folders and waits for its "serving" line.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

// extraArgs go after --serve (for example --dialog-script FILE); extraEnv adds variables, such as the
// cloud address the backend uses.
export async function startServeMode(extraArgs = [], extraEnv = {}) {
  const home = mkdtempSync(join(tmpdir(), 'qv-browser-'));
  const child = spawn(process.env.QV_APP, ['--serve', ...extraArgs], {
    env: {
      ...process.env,
      HOME: home,
      PROGRAMDATA: join(home, 'programdata'),
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_RUNTIME_DIR: home,
      QUORVIN_SERVE_TOKEN: '',
      ...extraEnv,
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
