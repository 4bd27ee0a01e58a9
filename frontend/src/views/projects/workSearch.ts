// The works a search finds: by file name or display name, ignoring case; blanks alone find all.
export function matchingWorks<T extends { fileName: string; name: string }>(works: readonly T[], search: string): T[] {
  const needle = search.trim().toLowerCase();
  if (needle === '') return [...works];
  return works.filter((work) => work.fileName.toLowerCase().includes(needle) || work.name.toLowerCase().includes(needle));
}
