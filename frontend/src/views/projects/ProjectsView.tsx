import { Trash2 } from 'lucide-react';
import { useCallback, useMemo, useRef, useState, type MouseEvent, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { useConfirm } from '../../ui/ConfirmDialog';
import { sectionUrl } from '../../settings/sections';
import { Button } from '../../ui/Button';
import { Spinner } from '../../ui/Spinner';
import { deleteProject } from '../../backend/commands';
import type { ProjectRecord } from '../../backend/records';
import { ListFooter } from '../tasks/ListFooter';
import { LoadFailedNotice } from '../tasks/LoadFailedNotice';
import { pageItems } from '../tasks/paging';
import { SearchField } from '../tasks/SearchField';
import { useListPage } from '../tasks/useListPage';
import { useWorks } from './useWorks';
import { WorkCard } from './WorkCard';
import { WorkContextMenu, type MenuPlace } from './WorkContextMenu';
import { matchingWorks } from './workSearch';

const PAGE_SIZE = 20;

export function ProjectsView() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const confirm = useConfirm();
  const { works, loading, failed, reload, removeShown } = useWorks();
  const [search, setSearch] = useState('');
  // Every work being deleted, by a single delete or the page delete; the ref answers at once.
  const [deletingWorks, setDeletingWorks] = useState<ReadonlySet<string>>(new Set());
  const deletingRef = useRef(new Set<string>());
  const markDeleting = (ids: string[], deleting: boolean) => {
    ids.forEach((id) => (deleting ? deletingRef.current.add(id) : deletingRef.current.delete(id)));
    setDeletingWorks(new Set(deletingRef.current));
  };
  const [pageDeleting, setPageDeleting] = useState(false);
  const pageDeletingRef = useRef(false);
  const [menu, setMenu] = useState<MenuPlace | null>(null);

  const matching = useMemo(() => matchingWorks(works, search), [works, search]);
  const pager = useListPage('projects', matching.length, PAGE_SIZE, !loading && !failed);
  const cards = pageItems(matching, pager.page, PAGE_SIZE);
  const returnTo = sectionUrl('projects', pager.page);

  const openWork = useCallback((work: ProjectRecord) => navigate(`/editor/${work.id}`, { state: { returnTo } }), [navigate, returnTo]);
  const openMenu = useCallback((work: ProjectRecord, event: MouseEvent) => setMenu({ workId: work.id, x: event.clientX, y: event.clientY }), []);
  const closeMenu = useCallback(() => setMenu(null), []);

  const deleteOne = async (workId: string) => {
    setMenu(null);
    const work = works.find((item) => item.id === workId);
    if (!work || deletingRef.current.has(work.id)) return;
    const confirmed = await confirm({
      title: t('nav.deleteProjectTitle'),
      message: t('nav.deleteProjectMessage', { name: work.name }),
      confirmLabel: t('nav.deleteProject'),
      destructive: true,
    });
    if (!confirmed || deletingRef.current.has(work.id)) return;
    markDeleting([work.id], true);
    try {
      await deleteProject(work.id);
      removeShown(new Set([work.id]));
    } catch {
      window.alert(t('nav.deleteProjectFailed'));
    } finally {
      markDeleting([work.id], false);
    }
  };

  const deletePage = async () => {
    if (pageDeletingRef.current || deletingRef.current.size > 0 || cards.length === 0) return;
    const confirmed = await confirm({
      title: t('nav.deleteCurrentPageTitle'),
      message: t('nav.deleteCurrentPageMessage', { count: cards.length }),
      confirmLabel: t('nav.deleteProject'),
      destructive: true,
    });
    if (!confirmed || pageDeletingRef.current || deletingRef.current.size > 0) return;
    pageDeletingRef.current = true;
    setPageDeleting(true);
    const doomed = [...cards];
    markDeleting(doomed.map((work) => work.id), true);
    const answers = await Promise.allSettled(doomed.map((work) => deleteProject(work.id)));
    removeShown(new Set(doomed.filter((_, index) => answers[index].status === 'fulfilled').map((work) => work.id)));
    markDeleting(doomed.map((work) => work.id), false);
    if (answers.some((answer) => answer.status === 'rejected')) window.alert(t('nav.deleteCurrentPageFailed'));
    pageDeletingRef.current = false;
    setPageDeleting(false);
  };

  let area: ReactNode;
  if (loading) area = <Centred><Spinner /> {t('nav.loading')}</Centred>;
  else if (failed) area = <LoadFailedNotice onRetry={reload} />;
  else if (works.length === 0) area = <Centred>{t('nav.emptyProjects')}</Centred>;
  else if (matching.length === 0) area = <Centred>{t('nav.noProjectFilterResults')}</Centred>;
  else
    area = (
      <div className="grid grid-cols-2 gap-3 sm:grid-cols-3 lg:grid-cols-4">
        {cards.map((work) => (
          <WorkCard key={work.id} work={work} deleting={deletingWorks.has(work.id)} onOpen={openWork} onMenu={openMenu} />
        ))}
      </div>
    );

  return (
    <div className="flex flex-col gap-2 px-6 py-4">
      <h1 className="text-lg font-semibold">{t('nav.projects')}</h1>
      <div className="flex flex-wrap items-center gap-2">
        <SearchField
          id="project-file-filter"
          value={search}
          label={t('nav.projectFilterPlaceholder')}
          placeholder={t('nav.projectFilterPlaceholder')}
          onSearch={setSearch}
          list={pager}
        />
        <Button
          variant="outline"
          size="sm"
          disabled={loading || pageDeleting || deletingWorks.size > 0 || cards.length === 0}
          onClick={() => void deletePage()}
        >
          {pageDeleting ? <Spinner /> : <Trash2 />}
          {t('nav.deleteCurrentPage')}
        </Button>
      </div>
      <div className="h-[calc(100vh-13rem)] overflow-y-auto">{area}</div>
      <ListFooter list={pager} loading={loading} hideRange={failed} />
      {menu ? <WorkContextMenu place={menu} onClose={closeMenu} onDelete={() => void deleteOne(menu.workId)} /> : null}
    </div>
  );
}

function Centred({ children }: { children: ReactNode }) {
  return <div className="flex h-full items-center justify-center gap-2 text-sm text-muted-foreground">{children}</div>;
}
