import { DOCUMENT_VERSION, type ProjectDocument } from './types';

// The editor's form: top-level keys in a fixed order (the target language only when there is one),
// nested objects in the order they hold, indented by two spaces.
export function writeProjectDocument(project: ProjectDocument): string {
  const ordered: Record<string, unknown> = {
    version: DOCUMENT_VERSION,
    fileName: project.fileName,
    sourceImageUrl: project.sourceImageUrl,
  };
  if (project.targetLang) ordered.targetLang = project.targetLang;
  ordered.document = project.document;
  ordered.canvas = project.canvas;
  for (const [key, value] of Object.entries(project.extra)) {
    if (!(key in ordered)) ordered[key] = value;
  }
  return JSON.stringify(ordered, null, 2);
}
