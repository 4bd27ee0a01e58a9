import { useCallback, useEffect, useState } from 'react';
import { dataDirFileObjectUrl } from '../../backend/dataDirFiles';
import { assetUrl } from '../../backend/shell';

// Blob copies of pictures the asset scheme could not serve, kept for the life of the page.
const fallbacks = new Map<string, Promise<string>>();

function fallbackUrl(path: string): Promise<string> {
  const cached = fallbacks.get(path);
  if (cached) return cached;
  const url = dataDirFileObjectUrl(path);
  fallbacks.set(path, url);
  return url;
}

export interface LocalImage {
  src: string | undefined;
  failed: boolean;
  onError(): void;
}

// A local picture shown through the asset scheme; when that fails it is read once through the data
// folder and shown from a blob; a second failure marks it failed.
export function useLocalImageSource(path: string | undefined): LocalImage {
  const [state, setState] = useState<{ src?: string; failed: boolean; fellBack: boolean }>({ failed: false, fellBack: false });

  useEffect(() => {
    setState(path ? { src: assetUrl(path), failed: false, fellBack: false } : { failed: true, fellBack: false });
  }, [path]);

  const onError = useCallback(() => {
    if (!path) return;
    setState((current) => {
      if (current.fellBack || current.failed) return { ...current, failed: true };
      fallbackUrl(path).then(
        (src) => setState((now) => (now.fellBack ? { ...now, src } : now)),
        () => setState((now) => ({ ...now, failed: true })),
      );
      return { ...current, src: undefined, fellBack: true };
    });
  }, [path]);

  return { src: state.src, failed: state.failed, onError };
}
