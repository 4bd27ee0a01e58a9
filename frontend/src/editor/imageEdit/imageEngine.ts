// The local engine as the image-edit dialog uses it; the editor's host supplies it.
export interface ImageEngine {
  // Whether the erase model is loaded.
  inpaintReady(): Promise<boolean>;
  // The configured erase model.
  inpaintModel(): Promise<string>;
  // Erases the masked part of a picture into `outputPath`; answers the written path.
  inpaint(imagePath: string, maskPath: string, outputPath: string, model: string): Promise<string>;
}
