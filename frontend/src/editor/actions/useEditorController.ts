import { useEffect, useState, useSyncExternalStore } from 'react';
import { EditorController } from './editorController';
import type { EditorHost } from './editorHost';

// One controller per editor view; its state drives the panels. The window's keys reach it while it is
// ready, and a handled key never reaches the webview's own handling.
export function useEditorController(host: EditorHost) {
  const [controller] = useState(() => new EditorController(host));
  const state = useSyncExternalStore(controller.store.subscribe, controller.store.get);
  useEditorKeys(controller, state.ready);
  useEffect(() => () => controller.close(), [controller]);
  return { controller, state };
}

export function useEditorKeys(controller: EditorController, ready: boolean) {
  useEffect(() => {
    if (!ready) return;
    const onKey = (event: KeyboardEvent) => {
      if (controller.handleKey(event)) event.preventDefault();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [controller, ready]);
}
