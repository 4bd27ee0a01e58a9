import { ChevronDown } from 'lucide-react';
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import { useTheme } from '../../theme/ThemeProvider';
import { Choice } from '../properties/controls';
import { isGradient, leadColor, paintCss, paintLabel, toGradient, type PaintValue } from '../model/paint';
import { popoverPlacement } from './placement';
import { SolidEditor } from './SolidEditor';

const CHECKER = { light: ['#ffffff', '#e5e5e5'], dark: ['#262626', '#404040'] } as const;

function checkerboard(theme: 'light' | 'dark'): string {
  const [a, b] = CHECKER[theme];
  return `repeating-conic-gradient(${b} 0% 25%, ${a} 0% 50%) 0 0 / 8px 8px`;
}

// A paint control: a trigger showing the paint and a popover editing it as a colour or a gradient.
export function ColorPicker({ value, onChange, label, disabled, allowGradient = true }: { value: PaintValue; onChange(value: PaintValue): void; label: string; disabled?: boolean; allowGradient?: boolean }) {
  const { t } = useTranslation();
  const { resolved: theme } = useTheme();
  const [open, setOpen] = useState(false);
  const [place, setPlace] = useState({ top: 0, left: 0, width: 280 });
  const [stop, setStop] = useState(0);
  const trigger = useRef<HTMLButtonElement>(null);
  const popover = useRef<HTMLDivElement>(null);

  useLayoutEffect(() => {
    if (!open) return;
    const follow = () => {
      const box = trigger.current?.getBoundingClientRect();
      if (box) setPlace(popoverPlacement(box, { width: window.innerWidth, height: window.innerHeight }));
    };
    follow();
    window.addEventListener('resize', follow);
    window.addEventListener('scroll', follow, true);
    return () => {
      window.removeEventListener('resize', follow);
      window.removeEventListener('scroll', follow, true);
    };
  }, [open]);

  useEffect(() => {
    if (!open) return;
    const outside = (event: PointerEvent) => {
      const target = event.target as Node;
      if (!trigger.current?.contains(target) && !popover.current?.contains(target)) setOpen(false);
    };
    document.addEventListener('pointerdown', outside, true);
    return () => document.removeEventListener('pointerdown', outside, true);
  }, [open]);

  const gradient = isGradient(value) ? value : undefined;
  const selected = gradient ? Math.min(stop, gradient.stops.length - 1) : 0;

  return (
    <>
      <button
        ref={trigger}
        type="button"
        aria-label={label}
        aria-expanded={open}
        disabled={disabled}
        className="flex h-8 w-full items-center gap-2 rounded-md border bg-background px-2 text-left text-xs disabled:opacity-50"
        onClick={() => {
          // Each opening starts at the first gradient stop.
          if (!open) setStop(0);
          setOpen(!open);
        }}
      >
        <span className="size-5 shrink-0 overflow-hidden rounded border" style={{ background: checkerboard(theme) }}>
          <span className="block size-full" style={{ background: paintCss(value) }} />
        </span>
        <span className="min-w-0 flex-1 truncate font-mono">{paintLabel(value)}</span>
        <ChevronDown className="size-4 shrink-0 opacity-60" />
      </button>
      {open &&
        createPortal(
          <div
            ref={popover}
            role="dialog"
            aria-label={label}
            className="fixed z-[60] space-y-3 rounded-lg border bg-popover p-3 text-popover-foreground shadow-lg"
            style={{ top: place.top, left: place.left, width: place.width }}
            data-testid="colour-popover"
          >
            {allowGradient && (
              <Choice
                label={label}
                value={gradient ? 'gradient' : 'solid'}
                options={[
                  { value: 'solid', label: t('colorPicker.solid') },
                  { value: 'gradient', label: t('colorPicker.gradient') },
                ]}
                onChange={(mode) => {
                  setStop(0);
                  onChange(mode === 'gradient' ? toGradient(value) : leadColor(value));
                }}
              />
            )}
            {gradient ? (
              <div className="space-y-3">
                <div className="h-10 rounded-md border" style={{ background: `${paintCss(gradient)}, ${checkerboard(theme)}` }} />
                <label className="flex items-center gap-2 text-xs">
                  <span className="shrink-0">{t('colorPicker.angle')}</span>
                  <input
                    type="range"
                    aria-label={t('colorPicker.angle')}
                    min={0}
                    max={360}
                    value={gradient.rotation}
                    className="min-w-0 flex-1"
                    onChange={(event) => onChange({ ...gradient, rotation: Number(event.target.value) })}
                  />
                  <span className="w-10 text-right tabular-nums">{gradient.rotation}°</span>
                </label>
                <div className="flex gap-2">
                  {gradient.stops.map((entry, index) => (
                    <button
                      key={index}
                      type="button"
                      aria-pressed={index === selected}
                      title={t('colorPicker.stop', { index: index + 1 })}
                      aria-label={t('colorPicker.stop', { index: index + 1 })}
                      className="size-7 rounded-md border-2 aria-pressed:border-primary"
                      style={{ background: paintCss(entry.color) }}
                      onClick={() => setStop(index)}
                    />
                  ))}
                </div>
                <SolidEditor
                  liveHex
                  color={gradient.stops[selected].color}
                  onChange={(color) => onChange({ ...gradient, stops: gradient.stops.map((entry, index) => (index === selected ? { ...entry, color } : entry)) })}
                />
              </div>
            ) : (
              <SolidEditor color={leadColor(value)} onChange={onChange} />
            )}
          </div>,
          document.body,
        )}
    </>
  );
}
