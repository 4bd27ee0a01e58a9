// A stored RFC 3339 time as local date and time in the webview's own locale format (the UI
// language does not change it); a text that is no date is shown as it is.
export function localDateTime(text: string): string {
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? text : date.toLocaleString();
}
