// The cloud service begins its access tokens with a fixed marker word, a value of the deployment.
const DEFAULT_ACCESS_TOKEN_MARKER = 'qvat';

export const accessTokenMarker = (import.meta.env.VITE_CLOUD_ACCESS_TOKEN_MARKER ?? '').trim() || DEFAULT_ACCESS_TOKEN_MARKER;

// marker.part.part[...]: anything else is not a token this service issued.
export function isWellFormedAccessToken(token: string, marker: string = accessTokenMarker): boolean {
  const parts = token.split('.');
  return parts.length >= 3 && parts[0] === marker && parts[1] !== '' && parts[2] !== '';
}
