import { invokeCommand, isDesktopShell } from '../../backend/shell';
import { EDITOR_FONTS, getFontById } from './catalogue';
import { createFontFaces } from './faces';

export type FontLog = (message: string) => void;

// Lines go to the application log only inside the shell; a failed write is dropped.
const logToApplication: FontLog = (message) => {
  if (!isDesktopShell()) return;
  invokeCommand('append_diagnostic_log', { category: 'fonts', message }).catch(() => undefined);
};

const registered = new Map<string, FontFace[]>();

function registerFont(id: string): FontFace[] {
  let faces = registered.get(id);
  if (!faces) {
    faces = createFontFaces(id);
    for (const face of faces) document.fonts.add(face);
    registered.set(id, faces);
  }
  return faces;
}

function descriptor(family: string, weight: number): string {
  return `${weight === 700 ? 'bold' : 'normal'} 16px "${family}"`;
}

// Loads every file of every weight, so the canvas never draws a first frame with a fallback font;
// a face that cannot be had is logged and the webview's fallback draws instead.
export async function ensureEditorFontLoaded(id: string, log: FontLog = logToApplication): Promise<void> {
  const font = getFontById(id);
  if (!font) return;
  try {
    const faces = registerFont(id);
    await Promise.all(faces.map((face) => face.load().catch(() => undefined)));
    for (const weight of font.weights) {
      const wanted = descriptor(font.family, weight);
      await document.fonts.load(wanted);
      if (!document.fonts.check(wanted)) {
        log(`webview font unavailable id=${id} family=${font.family} weight=${weight}`);
      }
    }
  } catch (error) {
    log(`webview font load error id=${id} ${error instanceof Error ? error.message : String(error)}`);
  }
}

let preload: Promise<void> | undefined;

export function preloadEditorFonts(): Promise<void> {
  preload ??= Promise.all(EDITOR_FONTS.map((font) => ensureEditorFontLoaded(font.id))).then(() => undefined);
  return preload;
}
