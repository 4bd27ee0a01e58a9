// Work for when the webview is idle. WebKitGTK has no idle callback; a pause serves there.
export function whenIdle(work: () => void): void {
  if (typeof requestIdleCallback === 'function') requestIdleCallback(work, { timeout: 5000 });
  else setTimeout(work, 1500);
}
