import { useTranslation } from 'react-i18next';
import type { EditorController } from '../actions/editorController';
import { Row, Section } from './controls';
import { CornerRadiusControl } from './CornerRadiusControl';
import { FillSection, LayerControls, LayerSection, type SectionProps } from './elementSections';
import { ImageSection } from './ImageSection';
import { NumberField } from './NumberField';
import { StrokeList } from './StrokeList';
import { TextSections } from './TextSections';

// The sections of the selected element's own kind.
export function KindSections({ element, report, controller, workDir }: SectionProps & { controller: EditorController; workDir: string | undefined }) {
  const { t } = useTranslation();
  switch (element.kind) {
    case 'text':
      return <TextSections element={element} report={report} />;
    case 'image':
      return (
        <>
          <ImageSection element={element} report={report} controller={controller} workDir={workDir} />
          <Section title={t('element.cornerRadius')}>
            <CornerRadiusControl value={element.cornerRadius ?? 0} onChange={(cornerRadius) => report({ cornerRadius })} />
          </Section>
          <StrokeList strokes={element.strokes} onChange={(strokes) => report({ strokes })} />
          <Section>
            <LayerControls element={element} report={report} />
          </Section>
        </>
      );
    case 'sticker':
      return (
        <>
          <Section title={t('element.sticker')}>
            <div className="py-2 text-center text-6xl">{element.text}</div>
            <Row label={t('element.fontSize')}>
              <NumberField min={8} value={element.fontSize ?? 72} label={t('element.fontSize')} onCommit={(v) => report({ fontSize: Math.max(8, v) })} />
            </Row>
          </Section>
          <LayerSection element={element} report={report} />
        </>
      );
    case 'shape':
      return (
        <>
          <FillSection element={element} report={report} />
          <StrokeList strokes={element.strokes} onChange={(strokes) => report({ strokes })} />
          {element.shapeType === 'rect' && (
            <Section title={t('element.appearance')}>
              <Row label={t('element.cornerRadius')}>
                <CornerRadiusControl value={element.cornerRadius ?? 0} onChange={(cornerRadius) => report({ cornerRadius })} />
              </Row>
            </Section>
          )}
          <LayerSection element={element} report={report} />
        </>
      );
  }
}
