import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate, useParams } from 'react-router';
import { PageHeader } from '../../chrome/PageHeader';
import { returnToOf } from '../../settings/sections';
import { Button } from '../../ui/Button';
import { Spinner } from '../../ui/Spinner';
import { getTranslationTask } from '../../backend/commands';
import { desktopShell } from '../../backend/shell';
import { loadCanvasLibrary } from '../../editor/canvas/warmup';
import { editorLoad } from '../../editor/project/earlyLoad';
import type { LoadedProject } from '../../editor/project/loadProject';
import { UntranslatedNote } from '../task/UntranslatedNote';
import { EditorWorkspace } from './EditorWorkspace';

const MESSAGE_KEYS = { 'no-project-id': 'editor.noImage', 'not-found': 'editor.projectNotFound', failed: 'editor.projectLoadFailed' } as const;

export function EditorPage() {
  const { t } = useTranslation();
  const { projectId } = useParams();
  const location = useLocation();
  const navigate = useNavigate();
  const back = () => navigate(returnToOf(location.state, '/'));
  const [shown, setShown] = useState<LoadedProject | null>(null);
  const [loading, setLoading] = useState(true);
  const note = useUntranslatedNote(shown?.kind === 'loaded' ? shown.input.taskId : undefined);

  useEffect(() => {
    let current = true;
    setLoading(true);
    // The canvas library's chunk and the page's picture load while the project is read.
    loadCanvasLibrary().catch(() => undefined);
    void editorLoad(projectId, desktopShell()?.assetBase ?? '').then((result) => {
      if (!current) return;
      if (result.kind === 'failed') console.error('editor load failed', result.reason);
      setShown(result);
      setLoading(false);
    });
    return () => {
      current = false;
    };
  }, [projectId]);

  const loadingView = (
    <div className="flex items-center gap-2 text-sm text-muted-foreground">
      <Spinner /> {t('editor.loading')}
    </div>
  );

  if (!shown || (shown.kind !== 'loaded' && loading)) return <div className="flex h-screen items-center justify-center">{loadingView}</div>;
  if (shown.kind !== 'loaded') {
    return (
      <div className="flex h-screen flex-col items-center justify-center gap-4">
        <p className="text-sm">{t(MESSAGE_KEYS[shown.kind])}</p>
        <Button variant="outline" onClick={back}>
          {t('editor.backHome')}
        </Button>
      </div>
    );
  }
  return (
    <div className="relative flex h-screen flex-col bg-background">
      <PageHeader onBack={back}>
        <span className="min-w-0 truncate text-sm font-medium">{shown.input.fileName}</span>
      </PageHeader>
      <UntranslatedNote note={note} className="m-2 mb-0 shrink-0" />
      <EditorWorkspace input={shown.input} document={shown.document} />
      {loading && <div className="absolute inset-0 z-40 flex items-center justify-center bg-background/60">{loadingView}</div>}
    </div>
  );
}

// The note of the project's task when its text was not translated; a lookup that fails shows none.
function useUntranslatedNote(taskId: string | undefined): string | null {
  const [note, setNote] = useState<{ taskId: string; note: string | null } | null>(null);
  useEffect(() => {
    if (!taskId) return undefined;
    let current = true;
    getTranslationTask(taskId).then(
      (task) => current && setNote({ taskId, note: task?.status === 'completed' ? task.translationNote : null }),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [taskId]);
  return note && note.taskId === taskId ? note.note : null;
}
