// The editor fonts in Chromium: every face loads, and text of each script class is set in the
// shipped font of its class (read from the browser's own record of the fonts it drew with).
import assert from 'node:assert/strict';
import { createReadStream, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { launchBrowser } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const frontend = join(here, '..', '..');
const table = JSON.parse(readFileSync(join(frontend, '..', 'tests', 'shared', 'editor-fonts.json'), 'utf8'));
const faces = JSON.parse(readFileSync(join(frontend, 'src', 'editor', 'fonts', 'faces.json'), 'utf8'));
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.woff2': 'font/woff2', '.json': 'application/json' };

let out;
let server;
let origin;
let browser;
let page;
let cdp;
let loaded;

before(async () => {
  out = mkdtempSync(join(tmpdir(), 'qv-fonts-page-'));
  await build({
    configFile: false,
    root: join(here, 'fonts-page'),
    publicDir: join(frontend, 'public'),
    logLevel: 'warn',
    build: { outDir: out, emptyOutDir: true },
  });
  for (const face of faces) assert.ok(statSync(join(out, 'fonts', 'editor', face.file)).size > 0, face.file);
  server = createServer((request, response) => {
    const path = normalize(join(out, decodeURIComponent(new URL(request.url, 'http://x').pathname)));
    const file = path.endsWith('/') ? join(path, 'index.html') : path;
    if (!file.startsWith(out) || !statSync(file, { throwIfNoEntry: false })?.isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
    createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await launchBrowser();
  page = await browser.newPage();
  await page.goto(`${origin}/`);
  loaded = await page.evaluate(() => window.loadEditorFonts());
  cdp = await page.context().newCDPSession(page);
  await cdp.send('DOM.enable');
  await cdp.send('CSS.enable');
});

after(async () => {
  await browser?.close();
  await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
  if (out) rmSync(out, { recursive: true, force: true });
});

// The fonts Chromium drew the sample's glyphs with. Its record can lag a fresh node by a frame, so
// an empty answer is asked again.
async function fontsOfSample(id, sample, weight) {
  await page.evaluate(([i, t, c, w]) => window.showSample(i, t, c, w), [id, sample.text, sample.category, weight]);
  for (let attempt = 0; attempt < 5; attempt += 1) {
    const { root } = await cdp.send('DOM.getDocument');
    const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#sample' });
    const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
    const used = fonts.filter((font) => font.glyphCount > 0);
    if (used.length > 0) return used;
    await page.waitForTimeout(50);
  }
  return [];
}

// A drawn font is the font's own when it is one of the packages its files were staged from
// ("Noto Sans SC Thin" from @fontsource/noto-sans-sc).
function isShippedFontOf(id, used) {
  const familyKey = used.familyName.toLowerCase().replaceAll(' ', '-');
  return used.isCustomFont && faces.some((face) => face.id === id && familyKey.startsWith(face.source.split('/')[1]));
}

test('all 26 fonts load and pass the font check', () => {
  assert.deepEqual(loaded, { problems: [], unchecked: [] });
});

test('text in each script class is drawn with the font of its class', async () => {
  const defaults = Object.fromEntries(table.categories.map((row) => [row.category, row.default]));
  for (const sample of table.samples.filter((s) => s.category && !s.fallback)) {
    for (const weight of [400, 700]) {
      const used = await fontsOfSample(defaults[sample.category], sample, weight);
      assert.ok(used.length > 0, sample.text);
      for (const font of used) {
        assert.ok(isShippedFontOf(defaults[sample.category], font), `${sample.text} (${weight}) drawn with ${font.familyName}`);
      }
    }
  }
});

test('every font of the catalogue draws its own letters from its shipped files', async () => {
  const sampleOf = Object.fromEntries(
    table.categories.map((row) => [row.category, table.samples.find((s) => s.category === row.category && !s.fallback)]),
  );
  for (const row of table.categories) {
    for (const id of row.fonts) {
      const font = table.catalogue.find((entry) => entry.id === id);
      for (const weight of font.weights) {
        const used = await fontsOfSample(id, sampleOf[row.category], weight);
        assert.ok(used.length > 0 && used.every((f) => isShippedFontOf(id, f)), `${id} ${weight}: ${JSON.stringify(used)}`);
      }
    }
  }
});
