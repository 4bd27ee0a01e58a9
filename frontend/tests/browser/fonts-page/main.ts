// A page that loads the editor fonts as the editor does and sets sample texts in them, for the
// browser test to inspect.
import { EDITOR_FONTS, detectScriptCategory, ensureEditorFontLoaded, resolveFontFamily } from '../../../src/editor/fonts';

declare global {
  interface Window {
    loadEditorFonts: () => Promise<{ problems: string[]; unchecked: string[] }>;
    showSample: (id: string, text: string, category: string, weight: number) => Promise<void>;
  }
}

window.loadEditorFonts = async () => {
  const problems: string[] = [];
  await Promise.all(EDITOR_FONTS.map((font) => ensureEditorFontLoaded(font.id, (line) => problems.push(line))));
  const unchecked = EDITOR_FONTS.flatMap((font) =>
    font.weights
      .map((weight) => `${weight === 700 ? 'bold' : 'normal'} 16px "${font.family}"`)
      .filter((descriptor) => !document.fonts.check(descriptor)),
  );
  return { problems, unchecked };
};

// Only the letters of the given class: a Korean sample's Han characters are not its font's.
window.showSample = async (id, text, category, weight) => {
  const element = document.createElement('p');
  element.id = 'sample';
  element.textContent = Array.from(text)
    .filter((char) => detectScriptCategory(char) === category)
    .join('');
  element.style.fontFamily = resolveFontFamily(id);
  element.style.fontWeight = String(weight);
  element.style.fontSize = '32px';
  document.getElementById('samples')!.replaceChildren(element);
  // Laid out and painted before anyone asks which fonts drew it.
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
};
