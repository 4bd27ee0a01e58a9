import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { usePendingCommit } from './usePendingCommit';

export interface NumberFieldProps {
  value: number;
  onCommit(value: number): void;
  min?: number;
  max?: number;
  step?: number;
  // Page sizes: the text is read as a base-10 integer, and only numbers above 0 count.
  integer?: boolean;
  label?: string;
  className?: string;
  disabled?: boolean;
  suffix?: string;
}

// What a committed text gives: a number within bounds that differs from the value, or nothing.
export function committedNumber(text: string, current: number, { min, max, integer }: Pick<NumberFieldProps, 'min' | 'max' | 'integer'>): number | undefined {
  const parsed = integer ? parseInt(text, 10) : Number(text.trim() === '' ? NaN : text);
  if (!Number.isFinite(parsed) || (integer && parsed <= 0)) return undefined;
  const bounded = Math.min(max ?? Infinity, Math.max(min ?? -Infinity, parsed));
  return bounded === current ? undefined : bounded;
}

// A number typed as text: committed on leaving, on Enter, or when the field goes away with typed text;
// arrow keys and step buttons commit at once.
export function NumberField({ value, onCommit, min, max, step = 1, integer, label, className = '', disabled, suffix }: NumberFieldProps) {
  const [text, setText] = useState(String(value));
  // Set by the arrow keys and the pointer (the step buttons): the change that follows commits at once.
  const stepping = useRef(false);

  const commit = (raw: string) => {
    pending.release();
    const next = committedNumber(raw, value, { min, max, integer });
    if (next === undefined) setText(String(value));
    else onCommit(next);
  };
  const pending = usePendingCommit(commit);

  useEffect(() => {
    if (!pending.holding()) setText(String(value));
  }, [value]);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    stepping.current = event.key === 'ArrowUp' || event.key === 'ArrowDown';
    if (event.key === 'Enter') event.currentTarget.blur();
  };

  return (
    <span className={`flex items-center gap-1 ${className}`}>
      <input
        type="number"
        aria-label={label}
        className="h-8 w-full min-w-0 rounded-md border bg-background px-2 text-sm tabular-nums disabled:opacity-50"
        value={text}
        step={step}
        min={min}
        max={max}
        disabled={disabled}
        onKeyDown={onKeyDown}
        onPointerDown={() => (stepping.current = true)}
        onChange={(event) => {
          setText(event.target.value);
          if (stepping.current) commit(event.target.value);
          else pending.hold(event.target.value);
        }}
        onBlur={(event) => commit(event.target.value)}
      />
      {suffix && <span className="text-xs text-muted-foreground">{suffix}</span>}
    </span>
  );
}
