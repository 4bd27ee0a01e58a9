import { afterEach, describe, expect, test, vi } from 'vitest';
import { changeDensity, clearDensity, spyQueries } from '../../testing/screenDensity';
import { watchArea } from './watchArea';

const frames = (count: number) => new Promise<void>((done) => {
  const next = (left: number) => (left === 0 ? done() : requestAnimationFrame(() => next(left - 1)));
  next(count);
});

afterEach(async () => {
  document.body.replaceChildren();
  vi.restoreAllMocks();
  await clearDensity();
});

function area(width: number, height: number): HTMLElement {
  const element = document.createElement('div');
  element.style.cssText = `width: ${width}px; height: ${height}px`;
  document.body.append(element);
  return element;
}

describe('the canvas area watch', () => {
  test('hears each change of size once, not the size it started at, and nothing once stopped', async () => {
    const element = area(300, 200);
    const resized = vi.fn();
    const stop = watchArea(element, resized);
    await frames(3);
    expect(resized).not.toHaveBeenCalled();

    element.style.width = '320px';
    await vi.waitFor(() => expect(resized).toHaveBeenCalledTimes(1));
    element.style.height = '240px';
    await vi.waitFor(() => expect(resized).toHaveBeenCalledTimes(2));

    stop();
    element.style.width = '100px';
    await frames(3);
    expect(resized).toHaveBeenCalledTimes(2);
  });

  test('hears a size changed after it started and before its first report', async () => {
    const element = area(300, 200);
    const resized = vi.fn();
    watchArea(element, resized);
    element.style.width = '280px';
    await vi.waitFor(() => expect(resized).toHaveBeenCalledTimes(1));
  });

  test('hears each change of the screen\'s pixel density at one size, and nothing once stopped', async () => {
    const queries = spyQueries();
    const element = area(300, 200);
    const resized = vi.fn();
    const stop = watchArea(element, resized);
    await changeDensity(2, queries);
    await vi.waitFor(() => expect(resized).toHaveBeenCalledTimes(1));
    await changeDensity(3, queries);
    await vi.waitFor(() => expect(resized).toHaveBeenCalledTimes(2));
    stop();
    await changeDensity(1, queries);
    await frames(3);
    expect(resized).toHaveBeenCalledTimes(2);
  });
});
