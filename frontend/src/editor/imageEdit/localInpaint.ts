import { inpaintImageLocal as inpaintCommand } from '../../backend/commands';
import { errorWithTextOr } from '../../backend/errors';

// The local engine's inpainting; a failure carries the backend's text as an error object.
export function inpaintImageLocal(imagePath: string, maskPath: string, outputPath: string, model: string): Promise<string> {
  return inpaintCommand(imagePath, maskPath, outputPath, model).catch((error: unknown) => {
    throw errorWithTextOr(error, 'LaMa 涂抹失败');
  });
}
