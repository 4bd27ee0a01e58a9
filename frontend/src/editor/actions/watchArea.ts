// Follows the canvas area's size and the screen's pixel density; answers the stop. The observer hears of
// a change after the browser's own layout: reading the size in every frame forced a layout of the whole
// editor in each of them. A density change alone (another screen) leaves the size in CSS pixels as it was.
export function watchArea(container: HTMLElement, resized: () => void): () => void {
  const measure = () => `${container.clientWidth}x${container.clientHeight}@${devicePixelRatio}`;
  let last = measure();
  const check = () => {
    const size = measure();
    if (size !== last) {
      last = size;
      resized();
    }
  };
  const observer = new ResizeObserver(check);
  observer.observe(container);
  let density: MediaQueryList | undefined;
  const densityChanged = () => {
    followDensity();
    check();
  };
  // The query matches the density it was made for only, so it is made anew after each change.
  const followDensity = () => {
    density?.removeEventListener('change', densityChanged);
    density = matchMedia(`(resolution: ${devicePixelRatio}dppx)`);
    density.addEventListener('change', densityChanged);
  };
  followDensity();
  return () => {
    observer.disconnect();
    density?.removeEventListener('change', densityChanged);
  };
}
