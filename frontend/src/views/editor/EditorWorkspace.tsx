import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useConfirm } from '../../ui/ConfirmDialog';
import { useTheme } from '../../theme/ThemeProvider';
import type { EditorInput } from '../../editor/actions/editorInput';
import { editorFontRules } from '../../editor/actions/editorFonts';
import { useEditorController } from '../../editor/actions/useEditorController';
import { BACKDROP } from '../../editor/canvas/pageStyle';
import { newPageSettings, type PageSettings, type ProjectDocument } from '../../editor/document';
import type { Tool } from '../../editor/panels/catalogs';
import { SidePanel } from '../../editor/panels/SidePanel';
import { ToolRail } from '../../editor/panels/ToolRail';
import { createEditorHost } from '../../editor/project/editorHost';
import { pictureStore } from '../../editor/project/pictureStore';
import { PropertiesPanel } from '../../editor/properties/PropertiesPanel';
import { EditorToolbar } from '../../editor/toolbar/EditorToolbar';
import { usePagePainted } from './usePagePainted';

// The open project: toolbar, tool rail and panel, and the canvas. Loading another project rebuilds the
// scene in the same controller, so the clipboard stays.
export function EditorWorkspace({ input, document }: { input: EditorInput; document: ProjectDocument }) {
  const { t, i18n } = useTranslation();
  const confirm = useConfirm();
  const { resolved: theme } = useTheme();
  const [settings, setSettings] = useState<PageSettings>(() => input.initialDocument ?? newPageSettings());
  const [tool, setTool] = useState<Tool | null>(null);
  const canvas = useRef<HTMLDivElement>(null);
  const live = useRef({ input, document, settings });
  live.current.input = input;
  live.current.document = document;

  const host = useMemo(
    () =>
      createEditorHost({
        input: () => live.current.input,
        extra: () => live.current.document.extra,
        assetBase: pictureStore.assetBase,
        fonts: editorFontRules(() => i18n.language),
        t,
        settings: () => live.current.settings,
        replaceSettings: (next) => {
          live.current.settings = next;
          setSettings(next);
        },
        confirm,
      }),
    // The host reads everything that changes through `live`; it is made once per view.
    [],
  );
  const { controller, state } = useEditorController(host);
  const painted = usePagePainted(state.ready);

  useEffect(() => {
    const fresh = input.initialDocument ?? newPageSettings();
    live.current.settings = fresh;
    setSettings(fresh);
    if (canvas.current) void controller.open(canvas.current, input, theme);
    // Theme changes are followed below without rebuilding the scene.
  }, [controller, input]);

  useEffect(() => controller.setTheme(theme), [controller, theme]);

  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <EditorToolbar controller={controller} state={state} fileName={input.fileName} />
      <div className="flex min-h-0 flex-1">
        <ToolRail active={tool} onChange={setTool} />
        {tool && <SidePanel tool={tool} controller={controller} state={state} projectId={input.projectId} originalImagePath={input.originalImagePath} />}
        <div ref={canvas} className="relative min-w-0 flex-1 overflow-hidden" style={{ background: BACKDROP[theme] }} data-testid="editor-canvas" />
        <PropertiesPanel controller={controller} state={state} settings={settings} workDir={input.workDir} content={painted} />
      </div>
    </div>
  );
}
