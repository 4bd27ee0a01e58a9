import i18n from '../../i18n';
import { normalizeFontId } from '../fonts';
import type { EditorInput } from './editorInput';
import { editorFontRules } from './editorFonts';
import { pageFontUses } from './pageFonts';

// Starts the faces a page's texts use as soon as its project is read; the editor's own request for
// them, once its view is laid out, finds them loading or loaded. The open editor's target language
// is left alone: this read may end after another project's editor has opened.
export function warmPageFonts(input: EditorInput): Promise<void> {
  const targetLang = input.targetLang?.trim() || i18n.language;
  const fonts = { ...editorFontRules(() => i18n.language), normalizedId: (value: string | undefined, text: string) => normalizeFontId(value, i18n.language, { targetLang, text }) };
  return fonts.loadFor(pageFontUses(input.initialCanvas, fonts));
}
