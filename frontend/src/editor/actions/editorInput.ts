import type { PageSettings } from '../document';
import type { NodeJson } from '../model/elements';

// What the loader hands to the canvas for one project.
export interface EditorInput {
  projectId: string;
  taskId?: string;
  imageUrl: string;
  fileName: string;
  sourceImagePath?: string;
  originalImagePath?: string;
  workDir?: string;
  targetLang?: string;
  initialDocument?: PageSettings;
  // The stored page with its picture paths turned into addresses the webview loads, or null.
  initialCanvas: NodeJson | null;
}
