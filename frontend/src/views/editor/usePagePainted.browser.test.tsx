import { page } from '@vitest/browser/context';
import { describe, expect, it, vi } from 'vitest';
import { render } from 'vitest-browser-react';
import { warmPageImage } from '../../editor/canvas/warmup';
import { pictureUrl } from '../../testing/editorFixture';
import { usePagePainted } from './usePagePainted';

// A picture whose read never ends, for the case that asks for one.
const stalled = vi.hoisted(() => ({ on: false }));
vi.mock('../../editor/canvas/warmup', async (importOriginal) => {
  const real = await importOriginal<typeof import('../../editor/canvas/warmup')>();
  return { ...real, pageImageSettled: () => (stalled.on ? new Promise<void>(() => undefined) : real.pageImageSettled()) };
});

function Probe({ ready }: { ready: boolean }) {
  return <p>{usePagePainted(ready) ? 'painted' : 'waiting'}</p>;
}

const frames = (count: number) => new Promise<void>((resolve) => {
  const step = (left: number) => (left === 0 ? resolve() : requestAnimationFrame(() => step(left - 1)));
  step(count);
});

describe('the panels beside the canvas wait for its first frame', () => {
  it('stays waiting while the editor is not ready, whatever the picture does', async () => {
    warmPageImage(pictureUrl(40, 30, '#112233'));
    render(<Probe ready={false} />);
    await frames(5);
    await expect.element(page.getByText('waiting')).toBeInTheDocument();
  });

  it('turns once ready and the picture has settled, and stays when the view loads another project', async () => {
    warmPageImage(pictureUrl(40, 30, '#445566'));
    const view = render(<Probe ready />);
    await expect.element(page.getByText('painted')).toBeInTheDocument();
    view.rerender(<Probe ready={false} />);
    await frames(3);
    await expect.element(page.getByText('painted')).toBeInTheDocument();
  });

  it('turns even when the picture cannot be had', async () => {
    warmPageImage('data:image/png;base64,broken');
    render(<Probe ready />);
    await expect.element(page.getByText('painted')).toBeInTheDocument();
  });

  it('turns in the end when the picture never comes', async () => {
    stalled.on = true;
    try {
      render(<Probe ready />);
      await frames(5);
      await expect.element(page.getByText('waiting')).toBeInTheDocument();
      await expect.element(page.getByText('painted'), { timeout: 5000 }).toBeInTheDocument();
    } finally {
      stalled.on = false;
    }
  });
});
