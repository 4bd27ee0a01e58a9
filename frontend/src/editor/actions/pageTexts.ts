import type { IText, IUI } from '../canvas/leaferModules';
import type { PageScene } from '../canvas/pageScene';
import { pageImageSettled } from '../canvas/warmup';
import { TEXT_DEFAULTS } from '../model/elements';
import type { FontRules } from './fontRules';
import { whenIdle } from '../../ui/whenIdle';

function walkTexts(node: IUI, visit: (text: IText) => void): void {
  if (node.tag === 'Text') visit(node as IText);
  (node.children as IUI[] | undefined)?.forEach((child) => walkTexts(child, visit));
}

export const eachPageText = (scene: PageScene, visit: (text: IText) => void) => walkTexts(scene.page as unknown as IUI, visit);

export function applyTextDefaults(scene: PageScene): void {
  eachPageText(scene, (text) => text.set(TEXT_DEFAULTS as never));
}

// Each text moves to the family its font id stands for; `load`: whether a font that a text moves to
// still has to be loaded.
export function normalizeFonts(scene: PageScene, fonts: FontRules, load = true): void {
  eachPageText(scene, (text) => {
    if (!text.fontFamily) return;
    const id = fonts.normalizedId(String(text.fontFamily), String(text.text ?? ''));
    const family = fonts.family(id);
    if (family !== text.fontFamily) {
      text.fontFamily = family;
      if (load) void fonts.ensureLoaded(id);
    }
  });
}

// The rest of the catalogue follows once the page and its picture are in and the webview is idle;
// a text that moved to a font meanwhile (undo, a pick) is measured again once every font is in.
// `current` says whether the page is still the one open.
export async function loadCatalogueLater(scene: PageScene, fonts: FontRules, current: () => boolean): Promise<void> {
  await pageImageSettled();
  if (!current()) return;
  await new Promise<void>((resolve) => whenIdle(resolve));
  if (!current()) return;
  await fonts.preloadAll();
  if (!current()) return;
  eachPageText(scene, (text) => text.forceUpdate('fontFamily'));
}
