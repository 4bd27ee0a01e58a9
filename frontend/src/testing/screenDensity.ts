import { cdp } from '@vitest/browser/context';
import { vi } from 'vitest';

// The screen's density changes for real; the headless frame does not announce it to its media queries,
// so the change is announced to the queries made since the spy was set.
export async function changeDensity(scale: number, queries: MediaQueryList[]): Promise<void> {
  await cdp().send('Emulation.setDeviceMetricsOverride', { width: 0, height: 0, deviceScaleFactor: scale, mobile: false });
  for (const query of queries.splice(0)) query.dispatchEvent(new Event('change'));
}

export function spyQueries(): MediaQueryList[] {
  const queries: MediaQueryList[] = [];
  const real = window.matchMedia.bind(window);
  vi.spyOn(window, 'matchMedia').mockImplementation((text) => {
    const query = real(text);
    queries.push(query);
    return query;
  });
  return queries;
}

export function clearDensity(): Promise<unknown> {
  return cdp().send('Emulation.clearDeviceMetricsOverride');
}
