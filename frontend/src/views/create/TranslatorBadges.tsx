import { useTranslatorSummary } from './useTranslatorSummary';

export function TranslatorBadges() {
  const summary = useTranslatorSummary();
  const names = [summary.deepl && 'DeepL', summary.google && 'Google'].filter((name): name is string => Boolean(name));
  if (names.length === 0) return null;
  return (
    <span className="inline-flex gap-1">
      {names.map((name) => (
        <span key={name} className="rounded-full bg-primary/10 px-2 py-0.5 text-[11px] font-medium leading-none text-primary">
          {name}
        </span>
      ))}
    </span>
  );
}
