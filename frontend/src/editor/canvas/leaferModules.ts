// Everything the editor takes from the canvas library, loaded as one chunk when the first page opens.
import '@leafer-in/editor';
import '@leafer-in/viewport';
import '@leafer-in/view';
import '@leafer-in/export';
import '@leafer-in/text-editor';
import '@leafer-in/resize';
import { Platform, Text, TextConvert } from 'leafer-ui';
import type { ITextDrawData, ITextData } from 'leafer-ui';
import { breakLines } from './lineBreaks';

// Text outlines meet in round corners, as the export script draws them: the library's mitred corners
// grow spikes past the outline at the sharp turns of CJK glyphs.
Text.changeAttr('strokeJoin', 'round');

// Lines break where the export script breaks them ("……" stays with the character before it): the text
// reaches the library already broken, each line measured as the library measures it, so the library's
// own wrapping keeps it whole.
const libraryDrawData = TextConvert.getDrawData;
TextConvert.getDrawData = (content: string, style: ITextData): ITextDrawData => libraryDrawData(brokenAsExported(content, style), style);

function brokenAsExported(content: string, style: ITextData): string {
  const padding = style.__padding;
  const width = (style.__getInput('width') as number || 0) - (padding ? padding[1] + padding[3] : 0);
  const canvas = Platform.canvas;
  if (typeof content !== 'string' || width <= 0 || style.textWrap === 'none' || !canvas || !style.__font) return content;
  canvas.font = style.__font;
  const spacing = style.__letterSpacing || 0;
  const measure = (piece: string) => {
    let total = 0;
    for (const char of piece) total += canvas.measureText(char).width + spacing;
    return total;
  };
  return breakLines(content, measure, width, style.textWrap === 'break' ? 'break' : 'normal').join('\n');
}

export { App, DragEvent, Frame, UI, ZoomEvent } from 'leafer-ui';
export type { IText, IUI } from 'leafer-ui';
export { EditorEvent, InnerEditorEvent } from '@leafer-in/editor';
export { Ruler } from 'leafer-x-ruler';
