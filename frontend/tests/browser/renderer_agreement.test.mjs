// The editor's PNG export and the export script render the same saved document alike: the mean
// absolute pixel difference stays under 2 % and no text grows ink far from the other's; the text boxes'
// ink offsets are printed for the record.
// QV_KEEP_RENDERS=1 keeps the renders for a look.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, test } from 'node:test';
import { withAppForFile } from './harness.mjs';

const HERE = dirname(fileURLToPath(import.meta.url));
const EXPORT_SCRIPT = resolve(HERE, '../../../python/scripts/export_translated.py');
const out = mkdtempSync(join(tmpdir(), 'qv-agreement-'));

// A picture with detail in both directions, written into the work folder as an upload would be.
function picture(work) {
  const file = join(work, 'tmp', 'picture.png');
  const draw = 'import sys, os; from PIL import Image; os.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True); '
    + 'Image.frombytes("RGB", (256, 256), bytes(v for y in range(256) for x in range(256) for v in (x, y, 255 - x))).save(sys.argv[1])';
  execFileSync('/usr/bin/python3', ['-c', draw, file]);
  return file;
}

const text = (id, text, fontFamily, x, y, extra = {}) => ({
  tag: 'Text', id, name: id, text, fontFamily, fontSize: 40, fill: '#1f2937', x, y, width: 520, height: 64, ...extra,
});

// Each document keeps the project's base image and adds its own layers; text boxes sit apart.
const DOCUMENTS = {
  scripts: (work) => [
    text('latin', 'Translated page', 'inter', 60, 80),
    text('chinese', '这是翻译后的页面', 'alibaba-puhuiti', 60, 230),
    text('korean', '번역된 페이지입니다', 'noto-sans-kr', 60, 380),
    text('arabic', 'صفحة مترجمة', 'noto-sans-arabic', 60, 530),
    text('thai', 'หน้าที่แปลแล้ว', 'noto-sans-thai', 60, 680),
    text('cyrillic', 'Переведённая страница', 'noto-sans-cyrillic', 60, 830),
    { tag: 'Image', id: 'picture', name: 'picture', url: picture(work), x: 620, y: 900, width: 200, height: 200, rotation: 12, opacity: 0.8 },
  ],
  strokes: () => [
    text('stroked', 'Outlined words', 'roboto', 60, 120, { fontWeight: 700, stroke: '#ffffff', strokeWidth: 4, fill: '#dc2626' }),
    { tag: 'Rect', id: 'box', x: 100, y: 400, width: 400, height: 260, cornerRadius: 24, fill: '#60a5fa', stroke: '#1e3a8a', strokeWidth: 6 },
    { tag: 'Ellipse', id: 'ring', x: 560, y: 700, width: 240, height: 240, fill: '#f59e0b', opacity: 0.6, stroke: '#000000', strokeWidth: 3 },
  ],
  // Captions as the engine writes them: white words in a dark outline, whose sharp corners must not grow spikes.
  'outlined captions': () => [
    text('caption', '暴风雨越来越近了。', 'alibaba-puhuiti', 60, 120, { fontSize: 56, width: 600, height: 80, fill: '#ffffff', stroke: [{ type: 'solid', color: '#191919', style: { strokeWidth: 6 } }], strokeWidth: 6 }),
    text('latin', 'WAIT! NOW!', 'roboto', 60, 400, { fontSize: 72, fontWeight: 700, width: 600, height: 100, fill: '#ffffff', stroke: '#191919', strokeWidth: 8 }),
  ],
  // Lines the library's own wrapping breaks elsewhere: before "……", and kana only between words.
  'line breaks': () => [
    text('ellipsis', '你把地图放好……再走吧', 'alibaba-puhuiti', 60, 120, { width: 250, height: 130 }),
    text('kana', 'コーヒーを飲みたいです', 'alibaba-puhuiti', 60, 330, { width: 170, height: 190 }),
    text('latin', 'Wait for me... please!', 'roboto', 60, 700, { width: 300, height: 130 }),
  ],
  'gradients and rotation': () => [
    text('turned', 'Rotated caption', 'open-sans', 160, 120, { rotation: 15 }),
    { tag: 'Rect', id: 'gradient', x: 80, y: 420, width: 600, height: 300, fill: { type: 'linear', stops: [{ offset: 0, color: '#10b981' }, { offset: 1, color: '#6366f1' }] } },
    { tag: 'Star', id: 'star', x: 500, y: 820, width: 240, height: 240, corners: 5, innerRadius: 0.4, fill: '#ec4899', rotation: -20 },
  ],
};

const pages = Object.keys(DOCUMENTS).map((_, i) => i);
const env = withAppForFile({ projects: pages.map((i) => `page${i}.png`), dialogScript: { saveFile: pages.map((i) => join(out, `editor-${i}.png`)) } });

after(() => {
  if (!process.env.QV_KEEP_RENDERS) rmSync(out, { recursive: true, force: true });
  else console.log(`renders kept in ${out}`);
});

async function exportFromEditor(project, file) {
  const page = await env.openEditor(project.id, { viewport: { width: 1400, height: 900 } });
  // The fonts arrive after the page is usable; the export must measure text in its own faces.
  await page.evaluate(() => document.fonts.ready);
  await page.waitForTimeout(1500);
  await page.getByRole('button', { name: '保存', exact: true }).click();
  await page.getByRole('menuitem', { name: '导出 PNG' }).click();
  const end = Date.now() + 30_000;
  while (!existsSync(file) && Date.now() < end) await page.waitForTimeout(200);
  await page.waitForTimeout(500);
  await page.context().close();
}

test('the editor export and the export script agree on documents of several scripts, strokes, gradients, rotation and pictures', async () => {
  const figures = {};
  let index = 0;
  for (const [name, build] of Object.entries(DOCUMENTS)) {
    const project = env.projects[index];
    const doc = JSON.parse(readFileSync(project.projectJsonPath, 'utf8'));
    const layers = build(project.workDir);
    doc.canvas.children = [...doc.canvas.children.filter((c) => c.tag === 'Image'), ...layers];
    writeFileSync(project.projectJsonPath, JSON.stringify(doc, null, 2));

    const editorPng = join(out, `editor-${index}.png`);
    await exportFromEditor(project, editorPng);
    assert.ok(existsSync(editorPng), `${name}: the editor exported nothing`);
    const scriptPng = join(out, `script-${index}.png`);
    execFileSync('/usr/bin/python3', [EXPORT_SCRIPT, '--project', project.projectJsonPath, '--output', scriptPng]);
    const boxes = join(out, `boxes-${index}.json`);
    const texts = layers.filter((l) => l.tag === 'Text' && !l.rotation);
    writeFileSync(boxes, JSON.stringify(texts.map((t) => [t.id, t.x, t.y, t.width, t.height])));
    figures[name] = JSON.parse(execFileSync('/usr/bin/python3', [join(HERE, 'compare_renders.py'), editorPng, scriptPng, boxes]).toString());
    index += 1;
  }
  console.log(`renderer agreement: ${JSON.stringify(figures)}`);
  for (const [name, { meanPercent, offsets, stray }] of Object.entries(figures)) {
    assert.ok(meanPercent < 2, `${name}: mean difference ${meanPercent} %`);
    // Ink of one render far from any of the other's: spikes on outlines, dropped strokes.
    for (const [id, pixels] of Object.entries(stray)) assert.ok(pixels <= 20, `${name}/${id}: ${pixels} stray ink pixels`);
    // Every text box's ink within 2 px across and down: both place the baseline by the font's metrics.
    for (const [id, offset] of Object.entries(offsets)) {
      assert.ok(offset, `${name}/${id}: no ink found in one of the renders`);
      assert.ok(Math.abs(offset[0]) <= 2 && Math.abs(offset[1]) <= 2, `${name}/${id}: ${offset} px across, down`);
    }
  }
});
