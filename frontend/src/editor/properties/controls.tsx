import type { ReactNode } from 'react';
import { NumberField } from './NumberField';

export function Section({ title, children }: { title?: string; children: ReactNode }) {
  return (
    <section className="space-y-2 border-b px-4 py-3" aria-label={title}>
      {title && <h3 className="text-xs font-semibold text-muted-foreground">{title}</h3>}
      {children}
    </section>
  );
}

export function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex items-center gap-2">
      <span className="w-16 shrink-0 text-xs text-muted-foreground">{label}</span>
      <div className="flex min-w-0 flex-1 items-center gap-2">{children}</div>
    </div>
  );
}

// A switch of two or three named choices.
export function Choice<T extends string>({ value, options, onChange, label, disabled }: { value: T; options: { value: T; label: string; icon?: ReactNode }[]; onChange(value: T): void; label: string; disabled?: boolean }) {
  return (
    <div role="radiogroup" aria-label={label} className="flex w-full rounded-md border p-0.5">
      {options.map((option) => (
        <button
          key={option.value}
          type="button"
          role="radio"
          aria-checked={option.value === value}
          aria-label={option.icon ? option.label : undefined}
          title={option.icon ? option.label : undefined}
          disabled={disabled}
          className="flex h-7 flex-1 items-center justify-center rounded-sm text-xs aria-checked:bg-secondary aria-checked:font-medium disabled:opacity-50 [&_svg]:size-4"
          onClick={() => option.value !== value && onChange(option.value)}
        >
          {option.icon ?? option.label}
        </button>
      ))}
    </div>
  );
}

export function Toggle({ pressed, label, onToggle, children }: { pressed: boolean; label: string; onToggle(): void; children: ReactNode }) {
  return (
    <button
      type="button"
      aria-pressed={pressed}
      aria-label={label}
      title={label}
      className="flex size-8 items-center justify-center rounded-md border aria-pressed:bg-secondary [&_svg]:size-4"
      onClick={onToggle}
    >
      {children}
    </button>
  );
}

// A range slider with a number field of the same bounds; both report at once.
export function SliderRow({ label, value, min, max, fieldWidth, suffix, onChange }: { label: string; value: number; min: number; max: number; fieldWidth: number; suffix?: string; onChange(value: number): void }) {
  return (
    <Row label={label}>
      <input type="range" aria-label={label} className="min-w-0 flex-1" min={min} max={max} value={value} onChange={(event) => onChange(Number(event.target.value))} />
      <span style={{ width: fieldWidth }} className="shrink-0">
        <NumberField value={value} min={min} max={max} label={label} suffix={suffix} onCommit={onChange} />
      </span>
    </Row>
  );
}
