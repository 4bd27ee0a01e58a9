// The harness's development cloud, with the page's cloud host routed to it per browser context.
import { startDevCloud as startService } from './harness.mjs';

// The cloud address the page and the backend use when no other is configured.
export const CLOUD_API_BASE_URL = 'https://api.quorvin.com/api';

export async function startDevCloud() {
  const cloud = await startService();
  return {
    ...cloud,
    base: cloud.url,
    // Every request of the context to the cloud address goes to this service instead.
    async route(context) {
      await context.route(`${CLOUD_API_BASE_URL}/**`, async (route) => {
        const url = new URL(route.request().url());
        const target = cloud.url + url.pathname.slice(new URL(CLOUD_API_BASE_URL).pathname.length) + url.search;
        await route.fulfill({ response: await route.fetch({ url: target }) });
      });
    },
  };
}
