// Paging of the list views (task table and works grid) and the page kept in the address.

export function pageCount(total: number, pageSize: number): number {
  return Math.max(1, Math.ceil(total / pageSize));
}

export function pageItems<T>(items: readonly T[], page: number, pageSize: number): T[] {
  const from = (page - 1) * pageSize;
  return items.slice(from, from + pageSize);
}

export interface PageRange {
  start: number;
  end: number;
  total: number;
}

export function pageRange(total: number, page: number, pageSize: number): PageRange {
  return {
    start: total === 0 ? 0 : (page - 1) * pageSize + 1,
    end: Math.min(page * pageSize, total),
    total,
  };
}

// The query after a list view moved to `page`: other keys stay, the section is filled in when
// missing, and page 1 is written as no page at all.
export function queryWithPage(query: URLSearchParams, section: string, page: number): URLSearchParams {
  const next = new URLSearchParams(query);
  if (!next.has('section')) next.set('section', section);
  const wanted = Math.max(1, Math.trunc(page));
  if (wanted === 1) next.delete('page');
  else next.set('page', String(wanted));
  return next;
}
