import { DOCUMENT_VERSION, type ProjectDocument } from './types';

// The editor's form: top-level keys in a fixed order (the target language only when there is one),
// nested objects in the order they hold, indented by two spaces.
export function writeProjectDocument(project: ProjectDocument): string {
  const entries: [string, unknown][] = [
    ['version', DOCUMENT_VERSION],
    ['fileName', project.fileName],
    ['sourceImageUrl', project.sourceImageUrl],
  ];
  if (project.targetLang) entries.push(['targetLang', project.targetLang]);
  entries.push(['document', project.document], ['canvas', project.canvas]);
  const known = new Set(entries.map(([key]) => key));
  // Unknown keys are written as own keys, whatever their name ("__proto__", "toString" included).
  entries.push(...Object.entries(project.extra).filter(([key]) => !known.has(key)));
  return JSON.stringify(Object.fromEntries(entries), null, 2);
}
