// A dashed area that acts as one button. Without `onNativePick` a press opens the browser's file
// input and dropped files are taken; with it the press opens the native picker and drags are ignored.
import { ImagePlus } from 'lucide-react';
import { useRef, useState, type DragEvent, type KeyboardEvent } from 'react';

export interface DropZoneProps {
  title: string;
  hint: string;
  buttonLabel: string;
  accept: string;
  busy?: boolean;
  onNativePick?: () => void;
  onFiles: (files: File[]) => void;
}

export function DropZone({ title, hint, buttonLabel, accept, busy = false, onNativePick, onFiles }: DropZoneProps) {
  const input = useRef<HTMLInputElement>(null);
  const [over, setOver] = useState(false);
  const takesDrops = !onNativePick && !busy;

  const press = () => {
    if (busy) return;
    if (onNativePick) onNativePick();
    else input.current?.click();
  };
  const onKey = (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget || (event.key !== 'Enter' && event.key !== ' ')) return;
    event.preventDefault();
    press();
  };
  const onDragOver = (event: DragEvent) => {
    if (!takesDrops) return;
    event.preventDefault();
    setOver(true);
  };
  const onDrop = (event: DragEvent) => {
    setOver(false);
    if (!takesDrops) return;
    event.preventDefault();
    onFiles(Array.from(event.dataTransfer.files));
  };

  return (
    <div
      role="button"
      tabIndex={busy ? -1 : 0}
      aria-disabled={busy || undefined}
      onClick={press}
      onKeyDown={onKey}
      onDragOver={onDragOver}
      onDragLeave={() => setOver(false)}
      onDrop={onDrop}
      className={`flex cursor-pointer flex-col items-center gap-3 rounded-xl border-2 border-dashed px-6 py-10 text-center transition-colors ${
        over ? 'border-primary bg-primary/5' : 'hover:border-primary/60'
      } ${busy ? 'pointer-events-none opacity-60' : ''}`}
    >
      <button
        type="button"
        tabIndex={-1}
        disabled={busy}
        aria-label={buttonLabel}
        className="flex size-14 items-center justify-center rounded-full bg-primary text-primary-foreground"
        onClick={(event) => {
          event.stopPropagation();
          press();
        }}
      >
        <ImagePlus className="size-6" aria-hidden="true" />
      </button>
      <p className="text-sm font-medium">{title}</p>
      <p className="text-xs text-muted-foreground">{hint}</p>
      <input
        ref={input}
        type="file"
        multiple
        accept={accept}
        className="hidden"
        onClick={(event) => event.stopPropagation()}
        onChange={(event) => {
          onFiles(Array.from(event.target.files ?? []));
          event.target.value = '';
        }}
      />
    </div>
  );
}
