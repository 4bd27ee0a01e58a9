import { useId, type ReactNode } from 'react';

export function SettingsSection({ title, hint, children }: { title: string; hint: string; children: ReactNode }) {
  return (
    <section className="space-y-4 rounded-lg border bg-card p-5 text-card-foreground">
      <div>
        <h2 className="text-base font-semibold">{title}</h2>
        <p className="text-sm text-muted-foreground">{hint}</p>
      </div>
      {children}
    </section>
  );
}

export function CheckField({ label, checked, disabled, onChange }: { label: string; checked: boolean; disabled: boolean; onChange: (checked: boolean) => void }) {
  return (
    <label className="flex items-center gap-2 text-sm">
      <input type="checkbox" checked={checked} disabled={disabled} onChange={(event) => onChange(event.target.checked)} />
      {label}
    </label>
  );
}

export interface KeyFieldProps {
  id: string;
  label: string;
  placeholder: string;
  hint: string;
  value: string;
  disabled: boolean;
  onChange: (value: string) => void;
}

// A secret typed by the user: never autocompleted or shown in clear.
export function KeyField({ id, label, placeholder, hint, value, disabled, onChange }: KeyFieldProps) {
  const hintId = useId();
  return (
    <div className="space-y-1">
      <label htmlFor={id} className="block text-sm font-medium">
        {label}
      </label>
      <input
        id={id}
        type="password"
        autoComplete="off"
        spellCheck={false}
        value={value}
        placeholder={placeholder}
        disabled={disabled}
        aria-describedby={hintId}
        onChange={(event) => onChange(event.target.value)}
        className={`${INPUT_CLASS} max-w-md`}
      />
      <p id={hintId} className="text-xs text-muted-foreground">
        {hint}
      </p>
    </div>
  );
}

export const INPUT_CLASS =
  'block h-9 w-full rounded-md border bg-background px-3 text-sm outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50 disabled:opacity-50 dark:bg-input/30';

export function ChoiceButtons<T extends string>({ options, current, label, onChoose }: { options: readonly T[]; current: string; label: (option: T) => string; onChoose: (option: T) => void }) {
  return (
    <div className="flex flex-wrap gap-2">
      {options.map((option) => (
        <button
          key={option}
          type="button"
          aria-pressed={option === current}
          onClick={() => onChoose(option)}
          className={`rounded-md border px-3 py-1.5 text-sm transition-colors ${option === current ? 'border-primary bg-primary/10 font-medium text-primary' : 'hover:bg-accent'}`}
        >
          {label(option)}
        </button>
      ))}
    </div>
  );
}
