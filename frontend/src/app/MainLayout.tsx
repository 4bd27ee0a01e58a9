import { FolderKanban, ImagePlus, Layers, ListTodo, Settings, type LucideIcon } from 'lucide-react';
import { lazy, Suspense } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate, useSearchParams } from 'react-router';
import { UploadView } from '../views/upload/UploadView';
import { Logo } from '../chrome/Logo';
import { PageHeader } from '../chrome/PageHeader';
import { EngineStatusBox } from '../chrome/EngineStatusBox';
import { useEngineStatus } from '../chrome/useEngineStatus';
import { SECTIONS, sectionFromQuery, sectionUrl, type Section } from '../settings/sections';
import { buttonClass } from '../ui/Button';

// The first section is in the page; the others are chunks of their own, so the first paint never
// waits for them.
const BatchView = lazy(() => import('../views/batch/BatchView').then((module) => ({ default: module.BatchView })));
const ProjectsView = lazy(() => import('../views/projects/ProjectsView').then((module) => ({ default: module.ProjectsView })));
const SettingsView = lazy(() => import('../views/settings/SettingsView').then((module) => ({ default: module.SettingsView })));
const TasksView = lazy(() => import('../views/tasks/TasksView').then((module) => ({ default: module.TasksView })));

const ICONS: Record<Section, LucideIcon> = {
  upload: ImagePlus,
  batch: Layers,
  tasks: ListTodo,
  projects: FolderKanban,
  settings: Settings,
};

export function MainLayout() {
  const { t } = useTranslation();
  const [query] = useSearchParams();
  const navigate = useNavigate();
  const engineStatus = useEngineStatus();
  const active = sectionFromQuery(query);
  const open = (section: Section) => navigate(sectionUrl(section), { replace: true });

  return (
    <div className="flex h-full flex-col overflow-hidden">
      <PageHeader>
        <Logo />
      </PageHeader>
      <div className="flex min-h-0 flex-1">
        <nav className="flex w-40 shrink-0 flex-col border-r bg-sidebar text-sidebar-foreground">
          <div className="flex flex-1 flex-col gap-1 p-2">
            {SECTIONS.map((section) => {
              const Icon = ICONS[section];
              const current = section === active;
              return (
                <button
                  key={section}
                  type="button"
                  aria-current={current ? 'page' : undefined}
                  onClick={() => open(section)}
                  className={buttonClass(current ? 'secondary' : 'ghost', 'default', `w-full justify-start ${current ? 'font-medium' : 'font-normal'}`)}
                >
                  <Icon />
                  <span className="truncate">{t(`nav.${section}`)}</span>
                </button>
              );
            })}
          </div>
          <EngineStatusBox status={engineStatus} />
        </nav>
        <main className="min-w-0 flex-1 overflow-y-auto">
          <Suspense fallback={null}>
            <SectionView section={active} onSubmitted={() => open('tasks')} />
          </Suspense>
        </main>
      </div>
    </div>
  );
}

function SectionView({ section, onSubmitted }: { section: Section; onSubmitted: () => void }) {
  switch (section) {
    case 'upload':
      return <UploadView onSubmitted={onSubmitted} />;
    case 'batch':
      return <BatchView onSubmitted={onSubmitted} />;
    case 'tasks':
      return (
        <div className="mx-auto w-full max-w-5xl">
          <TasksView />
        </div>
      );
    case 'projects':
      return (
        <div className="mx-auto w-full max-w-5xl">
          <ProjectsView />
        </div>
      );
    case 'settings':
      return <SettingsView />;
  }
}
