import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { EditorController } from '../actions/editorController';
import { ImageEditDialog } from '../imageEdit/ImageEditDialog';
import { Button } from '../../ui/Button';
import { Section } from './controls';
import type { ElementChange, ElementProperties } from '../model/elementProperties';
import { pickPictureAsDataUrl } from './pickImage';

// The picture of an image element: preview, replace, and the image-edit dialog whose result becomes
// a new layer above the element.
export function ImageSection({ element, report, controller, workDir }: { element: ElementProperties; report(change: ElementChange): void; controller: EditorController; workDir: string | undefined }) {
  const { t } = useTranslation();
  const [editing, setEditing] = useState(false);
  const url = element.imageUrl ?? '';

  const replace = async () => {
    const picked = await pickPictureAsDataUrl();
    if (picked) report({ imageUrl: picked });
  };

  return (
    <Section title={t('element.image')}>
      {url && <img src={url} alt="" className="aspect-video w-full rounded-md border object-cover" />}
      <div className="flex gap-2">
        <Button variant="outline" size="sm" className="flex-1" onClick={() => void replace()}>
          {t(url ? 'element.replaceImage' : 'element.selectImage')}
        </Button>
        {url && (
          <Button variant="outline" size="sm" className="flex-1" disabled={!workDir} onClick={() => setEditing(true)}>
            {t('element.editImage')}
          </Button>
        )}
      </div>
      {url && workDir && (
        <ImageEditDialog
          open={editing}
          onOpenChange={setEditing}
          imageUrl={url}
          elementName={element.name}
          workDir={workDir}
          engine={controller.host.engine}
          onComplete={(path) => controller.dispatch('insertImageAboveSelected', path, `${element.name || 'Image'} (${t('imageEdit.resultSuffix')})`)}
        />
      )}
    </Section>
  );
}
