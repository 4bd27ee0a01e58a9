// Events the page's parts send each other on the window object; none reaches the backend.

export interface WindowEventDetails {
  'quorvin:cloud-api-base-url-changed': { previousUrl: string; nextUrl: string };
  'quorvin:app-config-updated': undefined;
}

export type WindowEventName = keyof WindowEventDetails;

export function dispatchWindowEvent<N extends WindowEventName>(name: N, detail: WindowEventDetails[N]): void {
  window.dispatchEvent(new CustomEvent(name, { detail }));
}

// Returns the function that removes the listener.
export function onWindowEvent<N extends WindowEventName>(name: N, listener: (detail: WindowEventDetails[N]) => void): () => void {
  const handler = (event: Event) => listener((event as CustomEvent<WindowEventDetails[N]>).detail);
  window.addEventListener(name, handler);
  return () => window.removeEventListener(name, handler);
}
