import type { TFunction } from 'i18next';
import { saveProject as saveProjectCommand } from '../../backend/commands';
import { exportImageFilters, saveBlobAs, showErrorMessage } from '../../files/saveFiles';
import type { EditorHost } from '../actions/editorHost';
import type { EditorInput } from '../actions/editorInput';
import type { FontRules } from '../actions/fontRules';
import type { PageSettings } from '../document';
import { backendImageEngine } from './backendImageEngine';
import { defaultExportName } from './paths';
import { pictureStore } from './pictureStore';
import { buildProjectDocument } from './savedDocument';

export interface HostParts {
  input(): EditorInput;
  extra(): Record<string, unknown>;
  assetBase: string;
  fonts: FontRules;
  t: TFunction;
  settings(): PageSettings;
  replaceSettings(settings: PageSettings): void;
  confirm(request: { title: string; message: string; confirmLabel: string; destructive: boolean }): Promise<boolean>;
}

// The editor's link to the backend for the project open at the moment.
export function createEditorHost(parts: HostParts): EditorHost {
  const { t } = parts;
  const earlier = new Map<string, string>();
  return {
    assetBase: parts.assetBase,
    fonts: parts.fonts,
    engine: backendImageEngine,
    settings: parts.settings,
    replaceSettings: parts.replaceSettings,
    confirmDeleteBaseImage: () =>
      parts.confirm({
        title: t('editor.deleteBaseImage.title'),
        message: t('editor.deleteBaseImage.message'),
        confirmLabel: t('editor.deleteBaseImage.confirm'),
        destructive: true,
      }),
    async saveProject(page, coverPng) {
      const text = await buildProjectDocument(
        { ...parts.input(), settings: parts.settings(), page, extra: parts.extra() },
        {
          ...pictureStore,
          fontId: (family, text) => parts.fonts.normalizedId(family, text),
          earlier,
        },
      );
      const cover = coverPng ? new Uint8Array(await coverPng.arrayBuffer()) : undefined;
      await saveProjectCommand(parts.input().projectId, text, cover);
    },
    async saveExport(image, format) {
      await saveBlobAs(image, defaultExportName(parts.input().fileName, format), exportImageFilters(format));
    },
    reportSaveFailure(error) {
      console.error('editor save failed', error);
      void showErrorMessage(t('toolbar.saveFailed'));
    },
  };
}
