import { isBaseImageId, writeProjectDocument, type CanvasNode, type PageNode, type PageSettings } from '../document';
import { assetUrlToPath, isUnsavedPicture, toStoredPath } from './assetUrls';
import { isInsideFolder, joinPath, workTmpPath } from './paths';
import { writePicture, type PictureStore } from './pictureStore';

// What the saved document is built from: the open project and the page as it is now.
export interface DocumentSource {
  fileName: string;
  imageUrl: string;
  sourceImagePath?: string;
  workDir?: string;
  targetLang?: string;
  settings: PageSettings;
  page: CanvasNode;
  extra: Record<string, unknown>;
}

export interface PictureWriter extends Omit<PictureStore, 'remap'> {
  // The font id stored for a Text node's live family and text.
  fontId(family: string, text: string): string;
  // Pictures that earlier saves wrote into a work folder, by folder and address, so that a picture is
  // written once however often the page is saved.
  earlier: Map<string, string>;
}

// A node id comes from the stored document: only its plain characters may name a file.
function layerFileName(id: unknown, now: number): string {
  const safe = String(id ?? '').replace(/[^A-Za-z0-9_-]/g, '');
  return `layer-${safe || 'image'}-${now}.png`;
}

function visit(node: CanvasNode, each: (node: CanvasNode) => void): void {
  each(node);
  node.children?.forEach((child) => visit(child, each));
}

// Pictures that live only in the page (pasted, uploaded, remote) and a base image from outside the work
// folder are written into the work folder; every address becomes a path. Answers the base path.
async function materializePictures(source: DocumentSource, canvas: CanvasNode, io: PictureWriter): Promise<string> {
  const { workDir, sourceImagePath, imageUrl } = source;
  let basePath = workDir ? joinPath(workDir, 'inpainted.png') : (sourceImagePath || assetUrlToPath(imageUrl, io.assetBase) || imageUrl);
  const nodes: CanvasNode[] = [];
  visit(canvas, (node) => typeof node.url === 'string' && nodes.push(node));
  for (const node of nodes) {
    const url = node.url as string;
    const base = isBaseImageId(node.id);
    const path = assetUrlToPath(url, io.assetBase);
    const outside = base && workDir !== undefined && !isInsideFolder(path ?? url, workDir);
    const key = `${workDir}\n${url}`;
    const known = base ? undefined : io.earlier.get(key);
    if (workDir && known) {
      node.url = known;
    } else if (workDir && (isUnsavedPicture(url, io.assetBase) || outside)) {
      const target = base ? basePath : workTmpPath(workDir, layerFileName(node.id, io.now()));
      node.url = await writePicture(io, url, target);
      if (base) basePath = node.url as string;
      else io.earlier.set(key, node.url as string);
    } else {
      node.url = toStoredPath(url, io.assetBase);
    }
  }
  for (const node of nodes) if (isBaseImageId(node.id)) node.url = basePath;
  return basePath;
}

// The document text written by every save and export.
export async function buildProjectDocument(source: DocumentSource, io: PictureWriter): Promise<string> {
  const canvas = structuredClone(source.page) as PageNode;
  const basePath = await materializePictures(source, canvas, io);
  visit(canvas, (node) => {
    if (node.tag === 'Text' && typeof node.fontFamily === 'string') node.fontFamily = io.fontId(node.fontFamily, String(node.text ?? ''));
  });
  return writeProjectDocument({
    fileName: source.fileName,
    sourceImageUrl: basePath,
    targetLang: source.targetLang || undefined,
    document: source.settings,
    canvas,
    extra: source.extra,
  });
}
