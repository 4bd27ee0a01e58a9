import { useEffect, useRef, useState, type PointerEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { usePendingCommit } from '../properties/usePendingCommit';
import { formatColor, hsvToRgb, normalizeHex, paintCss, parseColor, rgbToHsv, type Hsv } from '../model/paint';

// Hue, saturation and brightness, hexadecimal entry and opacity of one colour. `keepAlpha` keeps the
// colour's own alpha for hue, square and hex changes (gradient stops); `liveHex` applies a hex as soon as
// it is complete: six digits at once, three on leaving (three digits may be the start of six).
export function SolidEditor({ color, onChange, liveHex }: { color: string; onChange(color: string): void; liveHex?: boolean }) {
  const { t } = useTranslation();
  const rgba = parseColor(color);
  const [hsv, setHsv] = useState<Hsv>(() => rgbToHsv(rgba));
  const hex = formatColor({ ...rgba, a: 1 });
  const [hexText, setHexText] = useState(hex);
  const square = useRef<HTMLDivElement>(null);

  // Follow outside changes, keeping the hue of greys and black.
  useEffect(() => {
    const next = rgbToHsv(parseColor(color));
    setHsv((old) => (formatColor(hsvToRgb(old)) === formatColor({ ...parseColor(color), a: 1 }) ? old : { ...next, h: next.s === 0 || next.v === 0 ? old.h : next.h }));
    if (!pending.holding()) setHexText(formatColor({ ...parseColor(color), a: 1 }));
  }, [color]);

  const report = (next: Hsv, alpha = rgba.a) => {
    setHsv(next);
    onChange(formatColor(hsvToRgb(next, alpha)));
  };

  const pick = (event: PointerEvent<HTMLDivElement>) => {
    if (event.buttons !== 1 || !square.current) return;
    const box = square.current.getBoundingClientRect();
    const s = Math.min(1, Math.max(0, (event.clientX - box.left) / box.width));
    const v = 1 - Math.min(1, Math.max(0, (event.clientY - box.top) / box.height));
    report({ h: hsv.h, s, v });
  };

  const applyHex = (valid: string) => onChange(formatColor({ ...parseColor(valid), a: rgba.a }));
  const commitHex = (text: string) => {
    pending.release();
    const valid = normalizeHex(text);
    if (!valid) return setHexText(hex);
    setHexText(valid);
    applyHex(valid);
  };
  const pending = usePendingCommit(commitHex);

  const pure = formatColor(hsvToRgb({ h: hsv.h, s: 1, v: 1 }));
  return (
    <div className="space-y-3">
      <div
        ref={square}
        className="relative h-32 w-full cursor-crosshair touch-none rounded-md"
        style={{ background: `linear-gradient(to top, #000, transparent), linear-gradient(to right, #fff, transparent), ${pure}` }}
        onPointerDown={(event) => {
          event.currentTarget.setPointerCapture(event.pointerId);
          pick(event);
        }}
        onPointerMove={pick}
        data-testid="colour-square"
      >
        <span className="pointer-events-none absolute size-3 -translate-x-1/2 translate-y-1/2 rounded-full border-2 border-white shadow" style={{ left: `${hsv.s * 100}%`, bottom: `${hsv.v * 100}%` }} />
      </div>
      <label className="block text-xs">
        Hue
        <input
          type="range"
          aria-label="Hue"
          min={0}
          max={360}
          value={Math.round(hsv.h)}
          className="w-full appearance-none rounded-full"
          style={{ background: 'linear-gradient(to right, #f00, #ff0, #0f0, #0ff, #00f, #f0f, #f00)', height: 8 }}
          onChange={(event) => report({ ...hsv, h: Number(event.target.value) })}
        />
      </label>
      <div className="flex items-center gap-2">
        <span className="size-8 shrink-0 rounded-md border" style={{ background: paintCss(color) }} />
        <input
          aria-label="HEX"
          className="h-8 min-w-0 flex-1 rounded-md border bg-background px-2 font-mono text-sm"
          value={hexText}
          onChange={(event) => {
            const text = event.target.value;
            setHexText(text);
            pending.hold(text);
            const valid = normalizeHex(text);
            if (liveHex && valid && /^#?[0-9a-f]{6}$/i.test(text.trim())) applyHex(valid);
          }}
          onBlur={(event) => commitHex(event.target.value)}
          onKeyDown={(event) => event.key === 'Enter' && event.currentTarget.blur()}
        />
      </div>
      <label className="flex items-center gap-2 text-xs">
        <span className="shrink-0">{t('colorPicker.opacity')}</span>
        <input
          type="range"
          aria-label={t('colorPicker.opacity')}
          min={0}
          max={100}
          value={Math.round(rgba.a * 100)}
          className="min-w-0 flex-1"
          onChange={(event) => report(hsv, Number(event.target.value) / 100)}
        />
        <span className="w-10 text-right tabular-nums">{Math.round(rgba.a * 100)}%</span>
      </label>
    </div>
  );
}
