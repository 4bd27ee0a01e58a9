// Brush strokes in normalised coordinates, and how they are drawn on any surface: the on-screen overlay,
// an inpainting mask or the full-resolution colour composite.

export interface Point {
  x: number;
  y: number;
}

export interface BrushStroke {
  points: Point[];
  // Diameter as a fraction of the shorter side of the surface.
  size: number;
  color: string;
  opacity: number;
}

export const MIN_POINT_STEP = 0.004;

export const BRUSH = {
  size: { min: 0.005, max: 0.12, step: 0.001, initial: 0.03 },
  colorOpacity: { min: 0.05, max: 1, step: 0.01, initial: 1 },
  eraseOpacity: { min: 0.15, max: 1, step: 0.01, initial: 0.45 },
  color: '#7c3aed',
} as const;

export interface Size {
  width: number;
  height: number;
}

export function brushDiameter(size: number, surface: Size): number {
  return Math.max(1, size * Math.max(1, Math.min(surface.width, surface.height)));
}

// LaMa works on a 512 square; other models take the image at its natural size.
export function maskSize(model: string, natural: Size): Size {
  return model === 'lama' ? { width: 512, height: 512 } : natural;
}

export const clamp01 = (value: number) => Math.min(1, Math.max(0, value));

// Whether a pointer move adds a point: points too close to the previous one are dropped.
export function keepsPoint(previous: Point | undefined, next: Point): boolean {
  return !previous || Math.hypot(next.x - previous.x, next.y - previous.y) >= MIN_POINT_STEP;
}

export function screenPaint(stroke: BrushStroke): string {
  const match = /^#?([0-9a-f]{6})$/i.exec(stroke.color);
  if (!match) return `rgba(124,58,237,${stroke.opacity})`;
  const n = parseInt(match[1], 16);
  return `rgba(${(n >> 16) & 255},${(n >> 8) & 255},${n & 255},${stroke.opacity})`;
}

type Ctx2D = Pick<CanvasRenderingContext2D, 'beginPath' | 'arc' | 'fill' | 'moveTo' | 'lineTo' | 'stroke'> & {
  fillStyle: unknown;
  strokeStyle: unknown;
  lineWidth: number;
  lineCap: CanvasLineCap;
  lineJoin: CanvasLineJoin;
};

// Each stroke is painted on its own so overlapping strokes build up; `paint` overrides the colour (masks).
export function drawStrokes(ctx: Ctx2D, strokes: BrushStroke[], surface: Size, paint?: string): void {
  for (const stroke of strokes) {
    if (stroke.points.length === 0) continue;
    const diameter = brushDiameter(stroke.size, surface);
    const style = paint ?? screenPaint(stroke);
    const [first, ...rest] = stroke.points;
    ctx.beginPath();
    if (rest.length === 0) {
      ctx.fillStyle = style;
      ctx.arc(first.x * surface.width, first.y * surface.height, diameter / 2, 0, Math.PI * 2);
      ctx.fill();
      continue;
    }
    ctx.strokeStyle = style;
    ctx.lineWidth = diameter;
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    ctx.moveTo(first.x * surface.width, first.y * surface.height);
    for (const point of rest) ctx.lineTo(point.x * surface.width, point.y * surface.height);
    ctx.stroke();
  }
}

// The stage's picture fitted into the space left inside it, never enlarged.
export function displaySize(natural: Size, stage: Size): Size {
  const width = Math.max(360, stage.width - 24);
  const height = Math.max(400, stage.height - 24);
  const scale = Math.min(width / natural.width, height / natural.height, 1);
  return { width: Math.max(1, Math.round(natural.width * scale)), height: Math.max(1, Math.round(natural.height * scale)) };
}

// The natural pixel under a point given as fractions of the displayed picture; outside reads nothing.
export function pixelAt(u: number, v: number, natural: Size): { column: number; row: number } | undefined {
  if (u < 0 || v < 0 || u > 1 || v > 1) return undefined;
  return {
    column: Math.min(natural.width - 1, Math.max(0, Math.floor(u * natural.width))),
    row: Math.min(natural.height - 1, Math.max(0, Math.floor(v * natural.height))),
  };
}

export function hexOfPixel(data: ArrayLike<number>): string {
  return `#${[data[0], data[1], data[2]].map((c) => c.toString(16).padStart(2, '0')).join('')}`;
}

// The brush cursor: a circle of the on-screen diameter, filled with the brush paint.
export function brushCursor(diameter: number, color: string, opacity: number): string {
  const r = Math.max(2, Math.round(diameter / 2));
  const side = 2 * r + 4;
  const fill = screenPaint({ points: [], size: 0, color, opacity });
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="${side}" height="${side}"><circle cx="${side / 2}" cy="${side / 2}" r="${r}" fill="${fill}" stroke="rgba(255,255,255,0.85)" stroke-width="1.5"/></svg>`;
  return `url("data:image/svg+xml,${encodeURIComponent(svg)}") ${side / 2} ${side / 2}, crosshair`;
}
