// A translated page made by the real engine: Debian's python3 as the installed runtime, recognition
// by Tesseract and the fake DeepL on loopback.
import { execFileSync } from 'node:child_process';
import { mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startFakeDeepl } from './fake_deepl.mjs';
import { startServeMode } from './serve_app.mjs';

export function dataDir(home) {
  return join(home, 'programdata', 'com.quorvin.translate');
}

function installRuntime(home) {
  const interpreter = join(dataDir(home), 'runtime', 'envs', 'quorvin-translate', 'bin', 'python3');
  mkdirSync(join(interpreter, '..'), { recursive: true });
  symlinkSync('/usr/bin/python3', interpreter);
}

// A 900 × 1200 page with two English lines on a light background.
function drawPage(path) {
  execFileSync('/usr/bin/python3', ['-c', `
import sys
from PIL import Image, ImageDraw, ImageFont
img = Image.new('RGB', (900, 1200), (236, 232, 220))
d = ImageDraw.Draw(img)
font = ImageFont.truetype('/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf', 64)
d.text((120, 200), 'HELLO WORLD', font=font, fill=(20, 20, 20))
d.text((120, 700), 'GOOD MORNING', font=font, fill=(20, 20, 20))
img.save(sys.argv[1])
`, path]);
}

export async function startEditorApp() {
  const deepl = await startFakeDeepl();
  let script;
  const app = await startServeMode({
    env: { QUORVIN_DEEPL_API_URL: deepl.url },
    prepare: (home) => {
      installRuntime(home);
      script = join(home, 'dialogs.json');
      writeFileSync(script, '{}');
    },
    args: (home) => ['--dialog-script', join(home, 'dialogs.json')],
  });
  return { app, deepl, script };
}

export async function invoke(page, cmd, args = {}) {
  return page.evaluate(([c, a]) => window.__QUORVIN_SHELL__.invoke(c, a), [cmd, args]);
}

async function until(what, check, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
}

// Translates a drawn page through the commands and answers its project.
export async function makeProject(page, home) {
  await invoke(page, 'set_app_config', {
    config: { maxConcurrentTasks: 2, deeplMode: 'free', deeplFreeApiKey: 'test-key:fx', deeplProApiKey: '', googleTranslateEnabled: false, googleTranslateApiKey: '', inpaintModel: 'lama' },
  });
  await until('the engine', async () => (await invoke(page, 'get_engine_warmup_status')).ready, 180_000);
  const source = join(home, 'page.png');
  drawPage(source);
  const task = await invoke(page, 'create_translation_task_from_path', { request: { filePath: source, sourceLang: 'en', targetLang: 'zh' } });
  await until('the task', async () => {
    const now = await invoke(page, 'get_translation_task', { taskId: task.id });
    if (now.status === 'failed') throw new Error(`translation failed: ${now.errorMessage ?? now.stageMessage}`);
    return now.status === 'completed';
  }, 300_000);
  return invoke(page, 'get_project_for_task', { taskId: task.id });
}
