import { newPageSettings, type PageNode, type PageSettings, type ProjectDocument } from './types';

export type ReadResult = { ok: true; value: ProjectDocument } | { ok: false; error: string };

const KNOWN_KEYS = new Set(['version', 'fileName', 'sourceImageUrl', 'targetLang', 'document', 'canvas']);

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// Reads `project.json` as any of its writers (pipeline, cloud flow, editor) produced it. The error
// names what is wrong for the log; the user is told only that the project could not be loaded.
export function readProjectDocument(text: string): ReadResult {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text.charCodeAt(0) === 0xfeff ? text.slice(1) : text);
  } catch (error) {
    return { ok: false, error: `project document is not JSON: ${(error as Error).message}` };
  }
  if (!isObject(parsed)) return { ok: false, error: 'project document is not a JSON object' };
  if (!('canvas' in parsed)) return { ok: false, error: 'project document has no canvas' };
  const { canvas, document } = parsed;
  if (canvas !== null && !isObject(canvas)) return { ok: false, error: 'project canvas is neither an object nor null' };
  if (document !== undefined && !isObject(document)) return { ok: false, error: 'project page settings are not an object' };

  // fromEntries makes own keys, so "__proto__" or "toString" stays a key of the document.
  const extra = Object.fromEntries(Object.entries(parsed).filter(([key]) => !KNOWN_KEYS.has(key)));
  const value: ProjectDocument = {
    fileName: typeof parsed.fileName === 'string' ? parsed.fileName : '',
    sourceImageUrl: typeof parsed.sourceImageUrl === 'string' ? parsed.sourceImageUrl : '',
    document: document === undefined ? newPageSettings() : (document as PageSettings),
    canvas: canvas as PageNode | null,
    extra,
  };
  if (typeof parsed.targetLang === 'string') value.targetLang = parsed.targetLang;
  return { ok: true, value };
}
