import FACES from './faces.json';
import { getFontById } from './catalogue';

// One font file of the editor fonts and the characters it is used for. The same table is staged
// beside the files for the export script, so both draw each character from the same file.
export interface EditorFontFace {
  id: string;
  weight: number;
  file: string;
  source: string;
  unicodeRange?: string;
}

export const EDITOR_FONT_FACES: readonly EditorFontFace[] = FACES;

export function editorFontUrl(file: string): string {
  return `${import.meta.env.BASE_URL}fonts/editor/${file}`;
}

export function facesOfFont(id: string): EditorFontFace[] {
  return EDITOR_FONT_FACES.filter((face) => face.id === id);
}

// Faces in table order: where two faces cover a character, the later one wins, as in a stylesheet.
export function createFontFaces(id: string): FontFace[] {
  const family = getFontById(id)?.family;
  if (!family) return [];
  return facesOfFont(id).map(
    (face) =>
      new FontFace(family, `url("${editorFontUrl(face.file)}") format("woff2")`, {
        weight: String(face.weight),
        style: 'normal',
        display: 'swap',
        ...(face.unicodeRange ? { unicodeRange: face.unicodeRange } : {}),
      }),
  );
}
