// Renders the logo artwork (SVG, text in the system's Noto CJK face) into the WebP files the page
// shows: node artwork/render-logos.mjs, from the frontend folder. The outputs are committed.
import { readFileSync, writeFileSync } from 'node:fs';
import { chromium } from 'playwright-core';

const NAMES = ['logo-light', 'logo-dark', 'logo-light-int', 'logo-dark-int'];

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--headless', '--no-sandbox', '--disable-gpu'] });
const page = await browser.newPage();
for (const name of NAMES) {
  const svg = readFileSync(new URL(`./${name}.svg`, import.meta.url), 'utf8');
  const base64 = await page.evaluate(async (source) => {
    const image = new Image();
    image.src = 'data:image/svg+xml;base64,' + btoa(unescape(encodeURIComponent(source)));
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    canvas.getContext('2d').drawImage(image, 0, 0);
    return canvas.toDataURL('image/webp', 1).split(',')[1];
  }, svg);
  writeFileSync(new URL(`../public/${name}.webp`, import.meta.url), Buffer.from(base64, 'base64'));
}
await browser.close();
