import { getAppConfig, getEngineWarmupStatus, inpaintImageLocal } from '../../backend/commands';
import type { ImageEngine } from '../imageEdit/imageEngine';

export const backendImageEngine: ImageEngine = {
  inpaintReady: () => getEngineWarmupStatus().then((status) => status.inpaintReady === true),
  inpaintModel: () => getAppConfig().then((config) => config.inpaintModel || 'lama'),
  inpaint: inpaintImageLocal,
};
