// A list of image entries with object-URL previews that are released when an entry leaves the list
// or the view is left.
import { useCallback, useEffect, useRef, useState } from 'react';
import { newEntries } from './acceptedImages';
import type { PreviewEntry } from './PreviewGrid';

export function usePreviewList<T extends PreviewEntry>() {
  const [entries, setEntries] = useState<T[]>([]);
  const current = useRef(entries);
  current.current = entries;
  useEffect(() => () => current.current.forEach((entry) => URL.revokeObjectURL(entry.previewUrl)), []);

  // Adds the entries not listed yet; the previews of the doubles are released at once.
  const add = useCallback((added: T[]) => {
    const fresh = newEntries(current.current, added);
    added.filter((entry) => !fresh.includes(entry)).forEach((entry) => URL.revokeObjectURL(entry.previewUrl));
    const next = [...current.current, ...fresh];
    current.current = next;
    setEntries(next);
  }, []);
  const remove = useCallback((entry: T) => {
    URL.revokeObjectURL(entry.previewUrl);
    const next = current.current.filter((item) => item.id !== entry.id);
    current.current = next;
    setEntries(next);
  }, []);
  const clear = useCallback(() => {
    current.current.forEach((entry) => URL.revokeObjectURL(entry.previewUrl));
    current.current = [];
    setEntries([]);
  }, []);
  return { entries, add, remove, clear };
}
