import { FlipHorizontal2, FlipVertical2 } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { ColorPicker } from '../colour/ColorPicker';
import type { ElementChange, ElementProperties } from '../model/elementProperties';
import { Row, Section, SliderRow, Toggle } from './controls';

// Each field's change, reported as one editor action.
export type Report = (change: ElementChange) => void;

export interface SectionProps {
  element: ElementProperties;
  report: Report;
}

export function LayerControls({ element, report }: SectionProps) {
  const { t } = useTranslation();
  return (
    <>
      <SliderRow label={t('element.rotation')} value={element.rotation} min={-360} max={360} fieldWidth={68} suffix="°" onChange={(rotation) => report({ rotation })} />
      <Row label={t('element.flip')}>
        <Toggle pressed={element.flipX} label={`${t('element.flip')} X`} onToggle={() => report({ flipX: !element.flipX })}>
          <FlipHorizontal2 />
        </Toggle>
        <Toggle pressed={element.flipY} label={`${t('element.flip')} Y`} onToggle={() => report({ flipY: !element.flipY })}>
          <FlipVertical2 />
        </Toggle>
      </Row>
      <SliderRow label={t('element.opacity')} value={element.opacity} min={0} max={100} fieldWidth={64} onChange={(opacity) => report({ opacity })} />
    </>
  );
}

export function FillSection({ element, report }: SectionProps) {
  const { t } = useTranslation();
  return (
    <Section title={t('element.fill')}>
      <Row label={t('element.color')}>
        <ColorPicker label={t('element.fill')} value={element.fill} onChange={(fill) => report({ fill })} />
      </Row>
    </Section>
  );
}

export function LayerSection({ element, report }: SectionProps) {
  const { t } = useTranslation();
  return (
    <Section title={t('element.layer')}>
      <LayerControls element={element} report={report} />
    </Section>
  );
}
