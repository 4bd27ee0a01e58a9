// The id the cloud service knows this installation by; made once, kept for good.
export const DEVICE_ID_KEY = 'quorvin-translate-device-id';

export function cloudDeviceId(): string {
  const stored = localStorage.getItem(DEVICE_ID_KEY);
  if (stored) return stored;
  const id = 'desktop_' + crypto.randomUUID().replace(/-/g, '').slice(0, 16).toLowerCase();
  localStorage.setItem(DEVICE_ID_KEY, id);
  return id;
}
