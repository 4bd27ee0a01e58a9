// Everything the editor takes from the canvas library, loaded as one chunk when the first page opens.
import '@leafer-in/editor';
import '@leafer-in/viewport';
import '@leafer-in/view';
import '@leafer-in/export';
import '@leafer-in/text-editor';
import '@leafer-in/resize';

export { App, DragEvent, Frame, UI, ZoomEvent } from 'leafer-ui';
export type { IText, IUI } from 'leafer-ui';
export { EditorEvent, InnerEditorEvent } from '@leafer-in/editor';
export { Ruler } from 'leafer-x-ruler';
