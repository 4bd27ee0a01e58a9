import { useTranslation } from 'react-i18next';
import type { EditorController } from '../actions/editorController';
import type { EditorState } from '../actions/editorState';
import type { Tool } from './catalogs';
import { LayersPanel } from './LayersPanel';
import { OriginalPanel } from './OriginalPanel';
import { PanelFrame } from './PanelFrame';
import { ShapesPanel } from './ShapesPanel';
import { StickersPanel } from './StickersPanel';
import { TextPanel } from './TextPanel';
import { UploadPanel } from './UploadPanel';
import { useWorksList, WorksFooter, WorksPanel } from './WorksPanel';

interface Props {
  tool: Tool;
  controller: EditorController;
  state: EditorState;
  projectId: string | undefined;
  originalImagePath: string | undefined;
}

function Works({ projectId }: { projectId: string | undefined }) {
  const { t } = useTranslation();
  const list = useWorksList(projectId);
  return (
    <PanelFrame title={t('tools.project')} footer={<WorksFooter list={list} />}>
      <WorksPanel currentId={projectId} list={list} />
    </PanelFrame>
  );
}

// The panel of the active tool; its view state goes when it closes.
export function SidePanel({ tool, controller, state, projectId, originalImagePath }: Props) {
  const { t } = useTranslation();
  const title = t(`tools.${tool}`);
  const { ready } = state;
  switch (tool) {
    case 'project':
      return <Works projectId={projectId} />;
    case 'upload':
      return <PanelFrame title={title}><UploadPanel controller={controller} ready={ready} /></PanelFrame>;
    case 'text':
      return <PanelFrame title={title}><TextPanel controller={controller} ready={ready} /></PanelFrame>;
    case 'shapes':
      return <PanelFrame title={title}><ShapesPanel controller={controller} ready={ready} /></PanelFrame>;
    case 'stickers':
      return <PanelFrame title={title}><StickersPanel controller={controller} ready={ready} /></PanelFrame>;
    case 'original':
      return <PanelFrame title={title} wide><OriginalPanel path={originalImagePath} /></PanelFrame>;
    case 'layers':
      return <PanelFrame title={title} wide><LayersPanel controller={controller} layers={state.layers} selectedId={state.selectedLayerId} /></PanelFrame>;
  }
}
