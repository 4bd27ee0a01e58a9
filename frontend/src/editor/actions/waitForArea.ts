// Waits until the canvas area has been laid out (a width above 0, a height of at least 32 pixels),
// giving up after 120 frames so that a hidden area still gets a scene.
export function waitForArea(container: HTMLElement, frames = 120): Promise<void> {
  return new Promise((resolve) => {
    let left = frames;
    const check = () => {
      if ((container.clientWidth > 0 && container.clientHeight >= 32) || left-- <= 0) resolve();
      else requestAnimationFrame(check);
    };
    check();
  });
}
