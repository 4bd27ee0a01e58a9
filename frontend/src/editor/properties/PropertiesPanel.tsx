import { X } from 'lucide-react';
import { useDeferredValue } from 'react';
import { useTranslation } from 'react-i18next';
import type { EditorController } from '../actions/editorController';
import type { EditorState } from '../actions/editorState';
import type { PageSettings } from '../document';
import type { ElementProperties } from '../model/elementProperties';
import { Button } from '../../ui/Button';
import { DocumentPanel } from './DocumentPanel';
import { ElementPanel } from './ElementPanel';
import { useGestureScope } from './useGestureScope';

const FIELD_TAGS = new Set(['INPUT', 'TEXTAREA', 'SELECT']);

// Right of the canvas: the selected element, or the page when nothing is selected.
// Without `content` it is only the panel's frame, as the editor shows it while its page is first drawn.
export function PropertiesPanel({ controller, state, settings, workDir, content = true }: { controller: EditorController; state: EditorState; settings: PageSettings; workDir: string | undefined; content?: boolean }) {
  const { t } = useTranslation();
  const element = useShownElement(state.selectedElement, state.changedOnCanvas);
  const gesture = useGestureScope(controller);
  return (
    <aside
      className="flex h-full w-72 shrink-0 flex-col border-l bg-background"
      aria-label={t(element ? 'element.properties' : 'properties.document')}
      {...gesture}
      // Arrow keys in the panel's fields stay there instead of moving the selection.
      onKeyDown={(event) => {
        if (event.key.startsWith('Arrow') && FIELD_TAGS.has((event.target as HTMLElement).tagName)) event.stopPropagation();
      }}
    >
      <div className="flex h-11 shrink-0 items-center border-b px-4">
        <h2 className="flex-1 text-sm font-semibold">{t(element ? 'element.properties' : 'properties.document')}</h2>
        {element && (
          <Button variant="ghost" size="icon" className="size-7" aria-label={t('element.close')} title={t('element.close')} onClick={() => void controller.dispatch('clearSelection')}>
            <X />
          </Button>
        )}
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto">
        {!content ? null : element ? <ElementPanel key={element.id} element={element} controller={controller} workDir={workDir} /> : <DocumentPanel controller={controller} settings={settings} ready={state.ready} />}
      </div>
    </aside>
  );
}

// The element the panel shows. A newly selected one, or a change the canvas made, is shown by a render
// of its own that yields to the canvas: rendered in the task of the press or the drag's end, the panel
// held the canvas's next frame; meanwhile the panel shown before, memoised, is not rendered again.
// A panel's own changes to the element shown reach its fields at once, so a field stepped by a held
// key steps from what it shows.
function useShownElement(selected: ElementProperties | null, changedOnCanvas: boolean): ElementProperties | null {
  const previous = useDeferredValue(selected);
  return previous?.id === selected?.id && !changedOnCanvas ? selected : previous;
}
