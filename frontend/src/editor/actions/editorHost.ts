import type { ExportFormat } from '../canvas/pageScene';
import type { PageSettings } from '../document';
import type { ImageEngine } from '../imageEdit/imageEngine';
import type { NodeJson } from '../model/elements';
import type { FontRules } from './fontRules';

// The editor's way back to the project: saving, exporting, asking and telling the user.
export interface EditorHost {
  assetBase: string;
  fonts: FontRules;
  settings(): PageSettings;
  replaceSettings(settings: PageSettings): void;
  confirmDeleteBaseImage(): Promise<boolean>;
  saveProject(page: NodeJson, coverPng: Blob | undefined): Promise<void>;
  saveExport(image: Blob, format: ExportFormat): Promise<void>;
  reportSaveFailure(error: unknown): void;
  // The engine that the image-edit dialog erases with.
  engine: ImageEngine;
}
