import { memo } from 'react';
import { useTranslation } from 'react-i18next';
import type { EditorController } from '../actions/editorController';
import type { PageSettings } from '../document';
import { ColorPicker } from '../colour/ColorPicker';
import { Button } from '../../ui/Button';
import { Choice, Row, Section } from './controls';
import { NumberField } from './NumberField';
import { readFill } from '../model/paint';
import { pickPictureAsDataUrl } from './pickImage';

// The page's own settings, shown while nothing is selected.
export const DocumentPanel = memo(function DocumentPanel({ controller, settings, ready }: { controller: EditorController; settings: PageSettings; ready: boolean }) {
  const { t } = useTranslation();
  const width = Number(settings.width) || 0;
  const height = Number(settings.height) || 0;
  const type = settings.backgroundType === 'image' ? 'image' : 'color';
  const image = settings.backgroundImageUrl || '';

  const chooseImage = async () => {
    const url = await pickPictureAsDataUrl();
    if (url) void controller.dispatch('setBackgroundImage', url);
  };

  return (
    <>
      <Section title={t('properties.pageSettings')}>
        <Row label={t('properties.width')}>
          <NumberField integer value={width} label={t('properties.width')} disabled={!ready} onCommit={(w) => void controller.dispatch('resizePage', w, height)} />
        </Row>
        <Row label={t('properties.height')}>
          <NumberField integer value={height} label={t('properties.height')} disabled={!ready} onCommit={(h) => void controller.dispatch('resizePage', width, h)} />
        </Row>
      </Section>
      <Section title={t('properties.background')}>
        <Choice
          label={t('properties.background')}
          value={type}
          disabled={!ready}
          options={[
            { value: 'color', label: t('properties.backgroundColor') },
            { value: 'image', label: t('properties.backgroundImage') },
          ]}
          onChange={(next) => void controller.dispatch('setBackgroundType', next)}
        />
        {type === 'color' ? (
          <ColorPicker label={t('properties.backgroundColor')} disabled={!ready} value={readFill(settings.backgroundColor ?? 'transparent')} onChange={(paint) => void controller.dispatch('setBackgroundColor', paint)} />
        ) : (
          <>
            {image && <img src={image} alt="" className="aspect-video w-full rounded-md border object-cover" />}
            <Button variant="outline" size="sm" className="w-full" disabled={!ready} onClick={() => void chooseImage()}>
              {t(image ? 'properties.changeBackgroundImage' : 'properties.selectBackgroundImage')}
            </Button>
          </>
        )}
      </Section>
      <Section title={t('properties.clipContent')}>
        <Choice
          label={t('properties.clipContent')}
          value={settings.clipContent === true ? 'on' : 'off'}
          disabled={!ready}
          options={[
            { value: 'on', label: t('properties.on') },
            { value: 'off', label: t('properties.off') },
          ]}
          onChange={(next) => void controller.dispatch('setClipContent', next === 'on')}
        />
      </Section>
      <Section title={t('properties.rulers')}>
        <label className="flex items-center gap-2 text-sm">
          <input type="checkbox" checked={settings.showRulers === true} disabled={!ready} onChange={(event) => void controller.dispatch('setShowRulers', event.target.checked)} />
          {t('properties.showRulers')}
        </label>
      </Section>
    </>
  );
});
