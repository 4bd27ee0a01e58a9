// The main view's sections and their addresses: "/" is New; other sections are "/?section=<id>",
// with "&page=<n>" for a list page after the first.

export const SECTIONS = ['upload', 'batch', 'tasks', 'projects', 'settings'] as const;
export type Section = (typeof SECTIONS)[number];

export function sectionFromQuery(query: URLSearchParams): Section {
  const value = query.get('section');
  return (SECTIONS as readonly string[]).includes(value ?? '') ? (value as Section) : 'upload';
}

export function pageFromQuery(query: URLSearchParams): number {
  const raw = query.get('page');
  const value = raw === null || raw.trim() === '' ? NaN : Number(raw);
  return Number.isFinite(value) && value >= 1 ? Math.trunc(value) : 1;
}

export function sectionUrl(section: Section, page = 1): string {
  if (section === 'upload') return '/';
  const query = new URLSearchParams({ section });
  if (page > 1) query.set('page', String(page));
  return '/?' + query.toString();
}

// Router state a page may carry: where its back button goes.
export interface ReturnToState {
  returnTo?: string;
}

export function returnToOf(state: unknown, fallback: string): string {
  const returnTo = (state as ReturnToState | null)?.returnTo;
  return typeof returnTo === 'string' && returnTo !== '' ? returnTo : fallback;
}
