// The image-edit dialog's history of results: the starting picture, each accepted result, and the
// result that Confirm hands back.

import { useRef, useState } from 'react';
import { assetUrl } from '../../backend/shell';
import type { BrushStroke } from './brush';

export interface HistoryEntry {
  displayUrl: string;
  resultPath?: string;
}

export interface EditSession {
  startUrl: string;
  currentUrl: string;
  startSource?: string;
  currentSource?: string;
  history: HistoryEntry[];
  pending?: string;
  strokes: BrushStroke[];
}

export const freshSession = (imageUrl: string): EditSession => ({ startUrl: imageUrl, currentUrl: imageUrl, history: [{ displayUrl: imageUrl }], strokes: [] });

export function acceptResult(session: EditSession, path: string): EditSession {
  const displayUrl = assetUrl(path);
  return { ...session, history: [...session.history, { displayUrl, resultPath: path }], currentUrl: displayUrl, currentSource: path, pending: path, strokes: [] };
}

export function stepBack(session: EditSession): EditSession {
  if (session.history.length <= 1) return session;
  const history = session.history.slice(0, -1);
  const last = history[history.length - 1];
  return { ...session, history, currentUrl: last.displayUrl, currentSource: last.resultPath ?? session.startSource, pending: last.resultPath, strokes: [] };
}

export function restoreStart(session: EditSession): EditSession {
  return { ...session, currentUrl: session.startUrl, currentSource: session.startSource, pending: undefined, history: session.history.slice(0, 1), strokes: [] };
}

// State plus a live view of it for the long-running steps that outlive a render.
export function useEditSession(imageUrl: string) {
  const [session, setSession] = useState(() => freshSession(imageUrl));
  const live = useRef(session);
  const update = (change: (old: EditSession) => EditSession) => {
    live.current = change(live.current);
    setSession(live.current);
  };
  return { session, live, update };
}
