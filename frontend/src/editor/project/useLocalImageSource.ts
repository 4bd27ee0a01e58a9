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
  // A failed read is not remembered, so a picture written later is found on the next try.
  url.catch(() => fallbacks.delete(path));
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
  // The state names the path it belongs to, so a late read for an earlier path changes nothing.
  const [state, setState] = useState<{ path?: string; src?: string; failed: boolean; fellBack: boolean }>({ failed: false, fellBack: false });

  useEffect(() => {
    setState(path ? { path, src: assetUrl(path), failed: false, fellBack: false } : { failed: true, fellBack: false });
  }, [path]);

  const onError = useCallback(() => {
    if (!path) return;
    setState((current) => {
      if (current.path !== path) return current;
      if (current.fellBack || current.failed) return { ...current, failed: true };
      fallbackUrl(path).then(
        (src) => setState((now) => (now.path === path && now.fellBack ? { ...now, src } : now)),
        () => setState((now) => (now.path === path ? { ...now, failed: true } : now)),
      );
      return { ...current, src: undefined, fellBack: true };
    });
  }, [path]);

  return { src: state.src, failed: state.failed, onError };
}
