// Work the coming frame does not need: a frame callback runs just before a paint, and a task it queues
// runs after that paint.
export function afterNextPaint(work: () => void): void {
  requestAnimationFrame(() => setTimeout(work, 0));
}
