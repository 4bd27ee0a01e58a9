import type { ShapeType } from '../model/elements';

// What the side panels offer, in the order they show it.

export const TOOLS = ['project', 'upload', 'text', 'shapes', 'stickers', 'original', 'layers'] as const;
export type Tool = (typeof TOOLS)[number];
export const BOTTOM_TOOLS: readonly Tool[] = ['original', 'layers'];

export const TEXT_STYLES = [
  { id: 'heading', fontSize: 48, fill: '#111827', fontWeight: 'bold' },
  { id: 'subheading', fontSize: 32, fill: '#374151', fontWeight: 'bold' },
  { id: 'body', fontSize: 20, fill: '#4b5563' },
  { id: 'caption', fontSize: 14, fill: '#6b7280' },
] as const;

export const SHAPES: readonly { id: ShapeType; fill: string }[] = [
  { id: 'rect', fill: '#3b82f6' },
  { id: 'ellipse', fill: '#22c55e' },
  { id: 'star', fill: '#f59e0b' },
  { id: 'triangle', fill: '#ec4899' },
];

export const STAR_PATH = 'M12 2l3.09 6.26L22 9.27l-5 4.87 1.18 6.88L12 17.77l-6.18 3.25L7 14.14 2 9.27l6.91-1.01L12 2z';
export const TRIANGLE_PATH = 'M12 3L22 21H2L12 3z';

export const STICKERS = [
  { id: 'smile', emoji: '\u{1F600}' },
  { id: 'heart', emoji: '\u2764\uFE0F' },
  { id: 'star', emoji: '\u2B50' },
  { id: 'fire', emoji: '\u{1F525}' },
  { id: 'thumbs', emoji: '\u{1F44D}' },
  { id: 'party', emoji: '\u{1F389}' },
  { id: 'sparkle', emoji: '\u2728' },
  { id: 'camera', emoji: '\u{1F4F7}' },
  { id: 'music', emoji: '\u{1F3B5}' },
  { id: 'check', emoji: '\u2705' },
  { id: 'cloud', emoji: '\u2601\uFE0F' },
  { id: 'rainbow', emoji: '\u{1F308}' },
] as const;
