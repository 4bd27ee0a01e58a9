// Square previews with their file names and a remove button; a press on a preview is optional.
import { X } from 'lucide-react';
import { useTranslation } from 'react-i18next';

export interface PreviewEntry {
  id: string;
  name: string;
  previewUrl: string;
}

export interface PreviewGridProps<T extends PreviewEntry> {
  entries: T[];
  disabled?: boolean;
  onPress?: (entry: T) => void;
  onRemove: (entry: T) => void;
}

export function PreviewGrid<T extends PreviewEntry>({ entries, disabled = false, onPress, onRemove }: PreviewGridProps<T>) {
  const { t } = useTranslation();
  return (
    <ul className={`grid grid-cols-[repeat(auto-fill,minmax(8rem,1fr))] gap-3 ${disabled ? 'pointer-events-none opacity-60' : ''}`}>
      {entries.map((entry) => (
        <li key={entry.id} className="relative">
          <div
            role={onPress ? 'button' : undefined}
            tabIndex={onPress && !disabled ? 0 : undefined}
            onClick={() => onPress?.(entry)}
            onKeyDown={(event) => {
              if (!onPress || (event.key !== 'Enter' && event.key !== ' ')) return;
              event.preventDefault();
              onPress(entry);
            }}
            className={`overflow-hidden rounded-lg border bg-muted ${onPress ? 'cursor-pointer hover:border-primary' : ''}`}
          >
            <img src={entry.previewUrl} alt="" className="aspect-square w-full object-cover" />
            <p className="truncate px-2 py-1 text-xs" title={entry.name}>
              {entry.name}
            </p>
          </div>
          <button
            type="button"
            disabled={disabled}
            aria-label={t('home.removeImage', { name: entry.name })}
            onClick={() => onRemove(entry)}
            className="absolute right-1 top-1 flex size-6 items-center justify-center rounded-full bg-background/90 shadow hover:bg-destructive hover:text-white"
          >
            <X className="size-3.5" aria-hidden="true" />
          </button>
        </li>
      ))}
    </ul>
  );
}
