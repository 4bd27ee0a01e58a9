// The project document (`project.json`): one translated page, its settings and the canvas nodes
// laid over the base image. `canvas` is the JSON form of the canvas library's page node.

export interface GradientStop {
  offset: number;
  color: string;
}

export interface LinearGradientPaint {
  type: 'linear';
  rotation: number;
  stops: GradientStop[];
}

export interface ImagePaint {
  type: 'image';
  url: string;
  mode: 'cover';
}

// A colour text (#rrggbb, #rrggbbaa, rgb(), rgba(), "transparent") or a paint object.
export type Paint = string | LinearGradientPaint | ImagePaint;

export interface StrokeStyle {
  strokeWidth: number;
}

export type StrokePaint =
  | { type: 'solid'; color: string; style: StrokeStyle; [key: string]: unknown }
  | { type: 'linear'; rotation: number; stops: GradientStop[]; style: StrokeStyle; [key: string]: unknown };

// Any node of the canvas tree. Attributes at the library's default may be absent; values are as stored,
// so code that draws from them still checks their types.
export interface CanvasNode {
  tag: string;
  id?: string;
  name?: string;
  x?: number;
  y?: number;
  width?: number;
  height?: number;
  rotation?: number;
  scaleX?: number;
  scaleY?: number;
  opacity?: number;
  visible?: boolean;
  locked?: boolean;
  editable?: boolean;
  draggable?: boolean;
  hittable?: boolean;
  fill?: Paint;
  stroke?: StrokePaint[] | string;
  strokeWidth?: number;
  children?: CanvasNode[];
  [key: string]: unknown;
}

export interface ImageNode extends CanvasNode {
  tag: 'Image';
  url?: string;
  cornerRadius?: number | number[];
}

export interface TextNode extends CanvasNode {
  tag: 'Text';
  text?: string;
  fontSize?: number;
  fontWeight?: 'normal' | 'bold';
  italic?: boolean;
  fontFamily?: string;
  textAlign?: 'left' | 'center' | 'right';
  lineHeight?: number;
  letterSpacing?: number;
  textWrap?: 'normal' | 'break';
}

export interface PageNode extends CanvasNode {
  tag: 'Frame';
  id: 'editor-page';
  children?: CanvasNode[];
}

export type BackgroundType = 'color' | 'image';

// Page settings. A stored `document` is kept as it is, further keys included, with no defaults merged
// in, so every member may be absent.
export interface PageSettings {
  width?: number;
  height?: number;
  clipContent?: boolean;
  showRulers?: boolean;
  backgroundType?: BackgroundType;
  backgroundColor?: Paint;
  backgroundImageUrl?: string;
  [key: string]: unknown;
}

export interface ProjectDocument {
  fileName: string;
  sourceImageUrl: string;
  // Absent or empty: the project record's target language applies.
  targetLang?: string;
  document: PageSettings;
  // null: the editor builds a fresh page holding only the base image.
  canvas: PageNode | null;
  // Top-level keys this version does not know, written back after the known ones so a save loses nothing.
  extra: Record<string, unknown>;
}

export const DOCUMENT_VERSION = 1;
export const PAGE_ID = 'editor-page';

export function newPageSettings(): PageSettings {
  return {
    width: 1080,
    height: 1920,
    clipContent: true,
    showRulers: false,
    backgroundType: 'color',
    backgroundColor: 'transparent',
    backgroundImageUrl: '',
  };
}
