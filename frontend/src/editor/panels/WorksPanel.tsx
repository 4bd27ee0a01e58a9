import { ImageIcon } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate } from 'react-router';
import { Spinner } from '../../ui/Spinner';
import { listProjects } from '../../backend/commands';
import type { ProjectRecord } from '../../backend/records';
import { resolveProjectCoverPath } from '../project/paths';
import { useLocalImageSource } from '../project/useLocalImageSource';
import { clampPage, pageCount, pageOfProject, pageRange, WORKS_PER_PAGE } from './worksPaging';

function Thumbnail({ project }: { project: ProjectRecord }) {
  const image = useLocalImageSource(resolveProjectCoverPath(project.workDir || undefined, project.sourceImagePath ?? undefined));
  return (
    <span className="flex aspect-[4/3] w-full items-center justify-center overflow-hidden rounded bg-muted">
      {image.src && !image.failed ? (
        <img src={image.src} alt="" loading="lazy" className="size-full object-cover" onError={image.onError} />
      ) : (
        <ImageIcon className="size-6 text-muted-foreground" />
      )}
    </span>
  );
}

export function useWorksList(currentId: string | undefined) {
  const [projects, setProjects] = useState<ProjectRecord[] | null>(null);
  const [page, setPage] = useState(1);
  useEffect(() => {
    let current = true;
    listProjects(200).then(
      (list) => current && setProjects(list),
      () => current && setProjects([]),
    );
    return () => {
      current = false;
    };
  }, []);
  useEffect(() => {
    if (!projects) return;
    const own = pageOfProject(projects.map((p) => p.id), currentId);
    setPage((now) => clampPage(own ?? now, projects.length));
  }, [projects, currentId]);
  return { projects, page, setPage };
}

export function WorksPanel({ currentId, list }: { currentId: string | undefined; list: ReturnType<typeof useWorksList> }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const location = useLocation();
  const { projects, page } = list;
  if (!projects) {
    return (
      <div className="flex items-center gap-2 text-sm text-muted-foreground">
        <Spinner /> {t('panels.project.loading')}
      </div>
    );
  }
  const shown = projects.slice((page - 1) * WORKS_PER_PAGE, page * WORKS_PER_PAGE);
  return (
    <div className="flex flex-col gap-3">
      <p className="text-xs text-muted-foreground">{t('panels.project.hint')}</p>
      {projects.length === 0 ? (
        <p className="text-sm text-muted-foreground">{t('panels.project.empty')}</p>
      ) : (
        <div className="grid grid-cols-2 gap-2">
          {shown.map((project) => (
            <button
              key={project.id}
              type="button"
              disabled={project.id === currentId}
              aria-current={project.id === currentId}
              className={`flex flex-col gap-1 rounded-md border p-1 text-left text-xs hover:bg-accent ${project.id === currentId ? 'border-primary ring-1 ring-primary' : ''}`}
              onClick={() => navigate(`/editor/${project.id}`, { state: location.state })}
            >
              <Thumbnail project={project} />
              <span className="truncate">{project.name}</span>
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

export function WorksFooter({ list }: { list: ReturnType<typeof useWorksList> }) {
  const { t } = useTranslation();
  const { projects, page, setPage } = list;
  if (!projects || projects.length === 0) return null;
  const total = pageCount(projects.length);
  return (
    <div className="flex flex-col gap-2 text-xs">
      <span className="text-muted-foreground">{t('panels.project.range', pageRange(page, projects.length))}</span>
      <div className="flex items-center justify-between">
        <button type="button" className="rounded border px-2 py-1 disabled:opacity-50" disabled={page <= 1} onClick={() => setPage(page - 1)}>
          {t('panels.project.prev')}
        </button>
        <span>{t('panels.project.page', { page, total })}</span>
        <button type="button" className="rounded border px-2 py-1 disabled:opacity-50" disabled={page >= total} onClick={() => setPage(page + 1)}>
          {t('panels.project.next')}
        </button>
      </div>
    </div>
  );
}
