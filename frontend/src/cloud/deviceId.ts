// The id the cloud service knows this installation by; made once, kept for good.
import { LOCAL_SETTINGS, readSetting, writeSetting } from '../settings/localSettings';

export function cloudDeviceId(): string {
  const stored = readSetting(LOCAL_SETTINGS.deviceId);
  if (stored) return stored;
  const id = 'desktop_' + crypto.randomUUID().replace(/-/g, '').slice(0, 16).toLowerCase();
  writeSetting(LOCAL_SETTINGS.deviceId, id);
  return id;
}
