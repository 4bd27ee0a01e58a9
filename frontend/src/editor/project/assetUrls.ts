// Local files reach the webview through the shell's asset scheme: assetBase + encodeURIComponent(path).
// Project documents store paths; the live canvas holds these URLs.

export const WINDOW_ASSET_BASE = 'asset://localhost/';

const PASSED_THROUGH = ['http://', 'https://', 'data:', 'blob:'];

function bases(assetBase: string): string[] {
  return assetBase && assetBase !== WINDOW_ASSET_BASE ? [assetBase, WINDOW_ASSET_BASE] : [WINDOW_ASSET_BASE];
}

// The file path behind an asset URL of either front end, or undefined for any other value.
export function assetUrlToPath(value: string, assetBase: string): string | undefined {
  for (const base of bases(assetBase)) {
    if (!value.startsWith(base)) continue;
    const rest = value.slice(base.length);
    try {
      return decodeURIComponent(rest);
    } catch {
      return rest;
    }
  }
  return undefined;
}

// The address the webview loads a picture from: asset URLs are rebuilt from their path, remote,
// data and blob addresses pass unchanged, anything else is a file path.
export function toAssetUrl(value: string, assetBase: string): string {
  const path = assetUrlToPath(value, assetBase);
  if (path !== undefined) return assetBase + encodeURIComponent(path);
  if (PASSED_THROUGH.some((prefix) => value.startsWith(prefix))) return value;
  return assetBase + encodeURIComponent(value);
}

// What a document stores for a picture address: the path of an asset URL, any other value unchanged.
export function toStoredPath(value: string, assetBase: string): string {
  return assetUrlToPath(value, assetBase) ?? value;
}

// Pictures that exist only in the page (pasted, uploaded, remote) and must be written to disk on save.
export function isUnsavedPicture(value: string, assetBase: string): boolean {
  return assetUrlToPath(value, assetBase) === undefined && PASSED_THROUGH.some((prefix) => value.startsWith(prefix));
}
