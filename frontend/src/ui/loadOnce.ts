// Code fetched on demand: one load shared by all who ask, kept once in; a failed load is forgotten so
// that the next ask tries again instead of leaving the feature dead until the page is reloaded.
export interface LoadOnce<T> {
  current: () => T | undefined;
  load: () => Promise<T>;
}

export function loadOnce<T>(load: () => Promise<T>): LoadOnce<T> {
  let loaded: T | undefined;
  let loading: Promise<T> | undefined;
  return {
    current: () => loaded,
    load(): Promise<T> {
      loading ??= load().then(
        (code) => (loaded = code),
        (error: unknown) => {
          loading = undefined;
          throw error;
        },
      );
      return loading;
    },
  };
}
