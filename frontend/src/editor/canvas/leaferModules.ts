// Everything the editor takes from the canvas library, loaded as one chunk when the first page opens.
import '@leafer-in/editor';
import '@leafer-in/viewport';
import '@leafer-in/view';
import '@leafer-in/export';
import '@leafer-in/text-editor';
import '@leafer-in/resize';
import { Text } from 'leafer-ui';

// Text outlines meet in round corners, as the export script draws them: the library's mitred corners
// grow spikes past the outline at the sharp turns of CJK glyphs.
Text.changeAttr('strokeJoin', 'round');

export { App, DragEvent, Frame, UI, ZoomEvent } from 'leafer-ui';
export type { IText, IUI } from 'leafer-ui';
export { EditorEvent, InnerEditorEvent } from '@leafer-in/editor';
export { Ruler } from 'leafer-x-ruler';
