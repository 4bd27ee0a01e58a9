import type { ListPage } from './useListPage';

// A list's text search; a new search text starts again at the first page.
export function SearchField({ id, label, placeholder, value, onSearch, list }: { id: string; label: string; placeholder: string; value: string; onSearch: (text: string) => void; list: Pick<ListPage, 'setPage'> }) {
  return (
    <input
      id={id}
      type="search"
      value={value}
      aria-label={label}
      placeholder={placeholder}
      onChange={(event) => {
        onSearch(event.target.value);
        list.setPage(1);
      }}
      className="h-8 min-w-48 flex-1 rounded-md border bg-transparent px-3 text-sm outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50 dark:bg-input/30"
    />
  );
}
