import { useEffect } from 'react';
import { afterNextPaint } from './afterNextPaint';
import type { LoadOnce } from './loadOnce';

const ignore = () => undefined;

// Code the first frame does not need: its load starts after the paint unless it is in already, and
// `take` gets it once it is. A failed load is left to the next ask.
export function useLoadAfterPaint<T>(code: LoadOnce<T>, take: (loaded: T) => void): void {
  useEffect(() => {
    if (!code.current()) afterNextPaint(() => void code.load().then(take, ignore));
  }, [code, take]);
}
