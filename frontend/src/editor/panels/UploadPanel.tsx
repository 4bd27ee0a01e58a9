import { ImageUp } from 'lucide-react';
import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { EditorController } from '../actions/editorController';
import { firstPicture, UPLOAD_ACCEPT } from './uploadFiles';

function readAsDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(file);
  });
}

export function UploadPanel({ controller, ready }: { controller: EditorController; ready: boolean }) {
  const { t } = useTranslation();
  const input = useRef<HTMLInputElement>(null);
  const [dragging, setDragging] = useState(false);
  const take = (files: FileList | null) => {
    const file = firstPicture([...(files ?? [])]);
    if (!file) return;
    readAsDataUrl(file).then(
      (url) => controller.dispatch('addImage', url, file.name),
      () => undefined,
    );
  };
  const open = () => ready && input.current?.click();
  return (
    <div
      role="button"
      tabIndex={0}
      onClick={open}
      onKeyDown={(e) => (e.key === 'Enter' || e.key === ' ') && (e.preventDefault(), open())}
      onDragOver={(e) => (e.preventDefault(), setDragging(true))}
      onDragLeave={() => setDragging(false)}
      onDrop={(e) => {
        e.preventDefault();
        setDragging(false);
        if (ready) take(e.dataTransfer.files);
      }}
      className={`flex cursor-pointer flex-col items-center gap-3 rounded-lg border-2 border-dashed p-6 text-center ${dragging ? 'border-primary bg-primary/5' : ''}`}
    >
      <ImageUp className="size-8 text-muted-foreground" />
      <p className="text-sm">{t('panels.upload.dropHint')}</p>
      <p className="text-xs text-muted-foreground">{t('panels.upload.formats')}</p>
      <button type="button" disabled={!ready} className="h-8 rounded-md border px-3 text-sm hover:bg-accent disabled:opacity-50" onClick={(e) => (e.stopPropagation(), open())}>
        {t('panels.upload.browse')}
      </button>
      <input
        ref={input}
        type="file"
        accept={UPLOAD_ACCEPT}
        className="hidden"
        onClick={(e) => e.stopPropagation()}
        onChange={(e) => {
          take(e.target.files);
          e.target.value = '';
        }}
      />
    </div>
  );
}
