// Follows the canvas area's size; answers the stop. The observer hears of a change after the browser's
// own layout: reading the size in every frame forced a layout of the whole editor in each of them.
export function watchArea(container: HTMLElement, resized: () => void): () => void {
  let last = `${container.clientWidth}x${container.clientHeight}`;
  const observer = new ResizeObserver(() => {
    const size = `${container.clientWidth}x${container.clientHeight}`;
    if (size !== last) {
      last = size;
      resized();
    }
  });
  observer.observe(container);
  return () => observer.disconnect();
}
