import type { FontUse } from '../fonts';
import type { FontNaming } from '../model/elementProperties';

// The font rules the canvas applies to Text nodes: every family follows the script of its own text first
// and the project's target language second.
export interface FontRules extends FontNaming {
  setTargetLang(lang: string | undefined): void;
  preloadAll(): Promise<void>;
  // Only the faces these texts need.
  loadFor(uses: readonly FontUse[]): Promise<void>;
  ensureLoaded(id: string): Promise<void>;
}

export const DEFAULT_TEXT_FONT_ID = 'alibaba-puhuiti';
