// Follows the canvas area's size from frame to frame; answers the stop.
export function watchArea(container: HTMLElement, resized: () => void): () => void {
  let last = `${container.clientWidth}x${container.clientHeight}`;
  let frame = 0;
  const tick = () => {
    const size = `${container.clientWidth}x${container.clientHeight}`;
    if (size !== last) {
      last = size;
      resized();
    }
    frame = requestAnimationFrame(tick);
  };
  frame = requestAnimationFrame(tick);
  return () => cancelAnimationFrame(frame);
}
