// The works switcher shows ten projects a page and opens on the page of the current project.
export const WORKS_PER_PAGE = 10;

export function pageCount(total: number): number {
  return Math.max(1, Math.ceil(total / WORKS_PER_PAGE));
}

export function pageOfProject(ids: readonly string[], currentId: string | undefined): number | undefined {
  const index = currentId === undefined ? -1 : ids.indexOf(currentId);
  return index < 0 ? undefined : Math.floor(index / WORKS_PER_PAGE) + 1;
}

export function clampPage(page: number, total: number): number {
  return Math.min(Math.max(page, 1), pageCount(total));
}

export function pageRange(page: number, total: number): { start: number; end: number; total: number } {
  return { start: (page - 1) * WORKS_PER_PAGE + 1, end: Math.min(page * WORKS_PER_PAGE, total), total };
}
