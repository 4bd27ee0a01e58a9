import { openInBrowser } from './cloudAccount';
import { websiteUrl } from './baseUrl';

// The website's points top-up page, in the user's browser; a failure to open it is ignored.
export function openRechargePage(): void {
  openInBrowser(websiteUrl('/account/recharge')).catch(() => undefined);
}
