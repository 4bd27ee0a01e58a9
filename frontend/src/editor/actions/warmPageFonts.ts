import i18n from '../../i18n';
import type { EditorInput } from './editorInput';
import { editorFontRules } from './editorFonts';
import { pageFontUses } from './pageFonts';

// Starts the faces a page's texts use as soon as its project is read; the editor's own request for
// them, once its view is laid out, finds them loading or loaded.
export function warmPageFonts(input: EditorInput): Promise<void> {
  const fonts = editorFontRules(() => i18n.language);
  fonts.setTargetLang(input.targetLang);
  return fonts.loadFor(pageFontUses(input.initialCanvas, fonts));
}
