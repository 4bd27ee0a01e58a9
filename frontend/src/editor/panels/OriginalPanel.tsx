import { ImageOff, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Spinner } from '../../ui/Spinner';
import { useLocalImageSource } from '../project/useLocalImageSource';

export function OriginalPanel({ path }: { path: string | undefined }) {
  const { t } = useTranslation();
  const image = useLocalImageSource(path);
  const [loaded, setLoaded] = useState(false);
  const [viewing, setViewing] = useState(false);

  useEffect(() => setLoaded(false), [path]);
  useEffect(() => {
    if (!viewing) return;
    const onKey = (e: KeyboardEvent) => e.key === 'Escape' && setViewing(false);
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [viewing]);

  if (!path || image.failed) {
    return (
      <div className="flex flex-col items-center gap-2 py-8 text-sm text-muted-foreground">
        {path && <ImageOff className="size-8" />}
        {t('panels.original.empty')}
      </div>
    );
  }
  return (
    <div className="flex flex-col gap-3">
      {!loaded && (
        <div className="flex justify-center py-8">
          <Spinner className="size-6" />
        </div>
      )}
      {image.src && (
        <button type="button" className={`group relative cursor-zoom-in overflow-hidden rounded-md border ${loaded ? '' : 'hidden'}`} onClick={() => setViewing(true)}>
          <img src={image.src} alt="" className="w-full transition-transform group-hover:scale-105" onLoad={() => setLoaded(true)} onError={image.onError} />
          <span className="absolute inset-x-0 bottom-0 bg-black/50 py-1 text-xs text-white opacity-0 transition-opacity group-hover:opacity-100">
            {t('panels.original.enlarge')}
          </span>
        </button>
      )}
      <p className="text-xs text-muted-foreground">{t('panels.original.hint')}</p>
      {viewing && image.src && (
        <div role="dialog" aria-modal="true" aria-label={t('panels.original.enlarge')} className="fixed inset-0 z-50 flex items-center justify-center bg-black/75" onClick={() => setViewing(false)}>
          <img
            src={image.src}
            alt=""
            className="object-contain"
            style={{ maxHeight: 'min(90vh, 1200px)', maxWidth: 'min(92vw, 1600px)' }}
            onClick={(e) => e.stopPropagation()}
          />
          <button type="button" aria-label={t('imageEdit.close')} className="absolute right-4 top-4 rounded-full bg-white/10 p-2 text-white hover:bg-white/20" onClick={() => setViewing(false)}>
            <X className="size-5" />
          </button>
        </div>
      )}
    </div>
  );
}
