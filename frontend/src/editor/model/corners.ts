// Corner radius: top-left, top-right, bottom-right, bottom-left.

export type Corners = [number, number, number, number];
export type CornerRadius = number | Corners;

export function readCorners(value: unknown, isImage: boolean): CornerRadius {
  let four: Corners;
  if (Array.isArray(value) && value.length === 4) four = value.map((v) => Number(v) || 0) as Corners;
  else if (typeof value === 'number') four = [value, value, value, value];
  else four = [0, 0, 0, 0];
  return !isImage && four.every((v) => v === four[0]) ? four[0] : four;
}

export function cornerList(value: CornerRadius): Corners {
  return typeof value === 'number' ? [value, value, value, value] : value;
}

export function writeCorners(value: CornerRadius): CornerRadius {
  const four = cornerList(value).map((v) => Math.max(0, v)) as Corners;
  return four.every((v) => v === four[0]) ? four[0] : four;
}
