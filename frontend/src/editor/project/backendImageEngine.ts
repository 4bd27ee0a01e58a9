import { getAppConfig, getEngineWarmupStatus, inpaintImageLocal } from '../../backend/commands';
import { errorWithTextOr } from '../../backend/errors';
import type { ImageEngine } from '../imageEdit/imageEngine';

export const backendImageEngine: ImageEngine = {
  inpaintReady: () => getEngineWarmupStatus().then((status) => status.inpaintReady === true),
  inpaintModel: () => getAppConfig().then((config) => config.inpaintModel || 'lama'),
  // A failure carries the backend's text as an error object.
  inpaint: (imagePath, maskPath, outputPath, model) =>
    inpaintImageLocal(imagePath, maskPath, outputPath, model).catch((error: unknown) => {
      throw errorWithTextOr(error, 'LaMa 涂抹失败');
    }),
};
