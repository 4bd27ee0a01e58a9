import { AlignCenterHorizontal, AlignCenterVertical, AlignEndHorizontal, AlignEndVertical, AlignStartHorizontal, AlignStartVertical, Lock } from 'lucide-react';
import { memo } from 'react';
import { useTranslation } from 'react-i18next';
import type { EditorController } from '../actions/editorController';
import { Button } from '../../ui/Button';
import { CANVAS_ALIGNS } from '../model/canvasAlign';
import type { ElementProperties } from '../model/elementProperties';
import { Row, Section } from './controls';
import type { Report } from './elementSections';
import { KindSections } from './KindSections';
import { NumberField } from './NumberField';

const ALIGN_ICONS = [AlignStartVertical, AlignCenterVertical, AlignEndVertical, AlignStartHorizontal, AlignCenterHorizontal, AlignEndHorizontal];

// The selected element's properties; every report is one editor action and one undo step.
export const ElementPanel = memo(function ElementPanel({ element, controller, workDir }: { element: ElementProperties; controller: EditorController; workDir: string | undefined }) {
  const { t } = useTranslation();
  // Addressed by id: a field that commits as the panel goes away changes the element it was typed for.
  const report: Report = (change) => void controller.dispatch('updateSelectedElement', change, element.id);
  return (
    <>
      {element.locked && (
        <p className="flex items-center gap-2 px-4 pt-3 text-xs text-muted-foreground">
          <Lock className="size-4" />
          {t('element.lockedHint')}
        </p>
      )}
      <Section title={t('element.positionSize')}>
        <div className="grid grid-cols-2 gap-2 [&>div>span:first-child]:w-8">
          <Row label="X">
            <NumberField step={0.1} value={element.x} label="X" onCommit={(x) => report({ x })} />
          </Row>
          <Row label="Y">
            <NumberField step={0.1} value={element.y} label="Y" onCommit={(y) => report({ y })} />
          </Row>
          <Row label={t('properties.width')}>
            <NumberField step={0.1} min={1} value={element.width} label={t('properties.width')} onCommit={(v) => report({ width: Math.max(1, v) })} />
          </Row>
          <Row label={t('properties.height')}>
            <NumberField step={0.1} min={1} value={element.height} label={t('properties.height')} onCommit={(v) => report({ height: Math.max(1, v) })} />
          </Row>
        </div>
      </Section>
      <Section title={t('element.canvasAlign')}>
        <div className="grid grid-cols-6 gap-1">
          {CANVAS_ALIGNS.map(({ align, key }, index) => {
            const Icon = ALIGN_ICONS[index];
            return (
              <Button key={align} variant="outline" size="icon" className="size-8 w-full" aria-label={t(key)} title={t(key)} onClick={() => void controller.dispatch('alignSelectedElement', align)}>
                <Icon />
              </Button>
            );
          })}
        </div>
      </Section>
      <KindSections element={element} report={report} controller={controller} workDir={workDir} />
    </>
  );
});
