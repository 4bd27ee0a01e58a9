import { useCallback, useEffect } from 'react';
import { useSearchParams } from 'react-router';
import { pageFromQuery } from '../../settings/sections';
import { pageCount, pageRange, queryWithPage, type PageRange } from './paging';

export interface ListPage {
  page: number;
  pages: number;
  range: PageRange;
  setPage(page: number): void;
}

// The page of a list view, kept in the address. Once the list has settled, a page beyond the last
// is moved to the last one; while it loads the address is left alone.
export function useListPage(section: 'tasks' | 'projects', total: number, pageSize: number, settled: boolean): ListPage {
  const [query, setQuery] = useSearchParams();
  const wanted = pageFromQuery(query);
  const pages = pageCount(total, pageSize);
  const page = settled ? Math.min(wanted, pages) : wanted;

  const setPage = useCallback(
    (next: number) => setQuery((current) => queryWithPage(current, section, next), { replace: true }),
    [section, setQuery],
  );

  useEffect(() => {
    if (page !== wanted) setPage(page);
  }, [page, wanted, setPage]);

  return { page, pages, range: pageRange(total, page, pageSize), setPage };
}
