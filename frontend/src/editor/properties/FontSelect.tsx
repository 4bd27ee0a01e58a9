import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { EDITOR_FONTS, ensureEditorFontLoaded, preloadEditorFonts } from '../fonts';

// The font list: each font in its own face, the current one loaded, a pick reported once it is loaded.
export function FontSelect({ value, onPick }: { value: string; onPick(id: string): void }) {
  const { t } = useTranslation();
  useEffect(() => {
    if (value) void ensureEditorFontLoaded(value);
  }, [value]);
  return (
    <select
      aria-label={t('element.font')}
      className="h-8 w-full rounded-md border bg-background px-2 text-sm"
      value={value}
      // The list shows every font in its own face: opening it loads the catalogue.
      onFocus={() => void preloadEditorFonts()}
      onPointerDown={() => void preloadEditorFonts()}
      onChange={(event) => {
        const id = event.target.value;
        void ensureEditorFontLoaded(id).then(() => onPick(id));
      }}
    >
      {EDITOR_FONTS.map((entry) => (
        <option key={entry.id} value={entry.id} style={{ fontFamily: `"${entry.family}"` }}>
          {t(entry.nameKey)}
        </option>
      ))}
    </select>
  );
}
