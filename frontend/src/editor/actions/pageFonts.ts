import type { FontUse } from '../fonts';
import type { NodeJson } from '../model/elements';
import type { FontRules } from './fontRules';

const BOLD_NAMES = new Set(['semi-bold', 'bold', 'extra-bold', 'black']);
// The layout places each font's baseline by the metrics of this letter (see leaferModules).
const BASELINE_SAMPLE = 'x';

// Weights of 600 and up are drawn with a font's bold face.
function isBold(weight: unknown): boolean {
  return typeof weight === 'string' && BOLD_NAMES.has(weight) ? true : Number(weight) >= 600;
}

// The fonts a stored page's texts are drawn with, as the editor normalises them, so that they can
// load before the page is first laid out.
export function pageFontUses(page: NodeJson | null | undefined, fonts: FontRules): FontUse[] {
  const uses: FontUse[] = [];
  const visit = (node: NodeJson) => {
    if (node.tag === 'Text' && node.fontFamily) {
      const text = String(node.text ?? '');
      uses.push({ id: fonts.normalizedId(String(node.fontFamily), text), bold: isBold(node.fontWeight), text: text + BASELINE_SAMPLE });
    }
    if (Array.isArray(node.children)) (node.children as NodeJson[]).forEach(visit);
  };
  if (page) visit(page);
  return uses;
}
