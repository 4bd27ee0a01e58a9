// Work the first frame does not need: a frame callback runs just before a paint, and a task it queues
// runs after that paint.
export function afterFirstPaint(work: () => void): void {
  requestAnimationFrame(() => setTimeout(work, 0));
}
