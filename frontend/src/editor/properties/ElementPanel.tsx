import { AlignCenter, AlignCenterHorizontal, AlignCenterVertical, AlignEndHorizontal, AlignEndVertical, AlignLeft, AlignRight, AlignStartHorizontal, AlignStartVertical, Bold, FlipHorizontal2, FlipVertical2, Italic, Lock } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { EditorController } from '../actions/editorController';
import { ColorPicker } from '../colour/ColorPicker';
import { EDITOR_FONTS, ensureEditorFontLoaded, preloadEditorFonts } from '../fonts';
import { Button } from '../../app/ui/Button';
import { CANVAS_ALIGNS } from '../model/canvasAlign';
import { Choice, Row, Section, SliderRow, Toggle } from './controls';
import { CornerRadiusControl } from './CornerRadiusControl';
import type { ElementChange, ElementProperties } from '../model/elementProperties';
import { ImageSection } from './ImageSection';
import { NumberField } from './NumberField';
import { StrokeList } from './StrokeList';
import { usePendingCommit } from './usePendingCommit';

const ALIGN_ICONS = [AlignStartVertical, AlignCenterVertical, AlignEndVertical, AlignStartHorizontal, AlignCenterHorizontal, AlignEndHorizontal];

type Report = (change: ElementChange) => void;

function LayerControls({ element, report }: { element: ElementProperties; report: Report }) {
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

function ContentField({ element, report }: { element: ElementProperties; report: Report }) {
  const { t } = useTranslation();
  const [text, setText] = useState(element.text ?? '');
  const commit = (next: string) => {
    pending.release();
    if (next !== element.text) report({ text: next });
  };
  const pending = usePendingCommit(commit);
  useEffect(() => setText(element.text ?? ''), [element.id, element.text]);
  return (
    <input
      aria-label={t('element.content')}
      className="h-8 w-full min-w-0 rounded-md border bg-background px-2 text-sm"
      value={text}
      onChange={(event) => {
        setText(event.target.value);
        pending.hold(event.target.value);
      }}
      onBlur={(event) => commit(event.target.value)}
      onKeyDown={(event) => event.key === 'Enter' && event.currentTarget.blur()}
    />
  );
}

function TextSections({ element, report }: { element: ElementProperties; report: Report }) {
  const { t } = useTranslation();
  const font = element.fontFamily ?? '';
  useEffect(() => {
    if (font) void ensureEditorFontLoaded(font);
  }, [font]);
  const bold = element.fontWeight === 'bold';
  return (
    <>
      <Section title={t('element.character')}>
        <Row label={t('element.content')}>
          <ContentField element={element} report={report} />
        </Row>
        <Row label={t('element.fontSize')}>
          <NumberField min={1} value={element.fontSize ?? 24} label={t('element.fontSize')} onCommit={(v) => report({ fontSize: Math.max(1, v) })} />
        </Row>
        <Row label={t('element.lineHeight')}>
          <NumberField min={1} value={element.lineHeight ?? 24} label={t('element.lineHeight')} onCommit={(v) => report({ lineHeight: Math.max(1, v) })} />
        </Row>
        <Row label={t('element.letterSpacing')}>
          <NumberField value={element.letterSpacing ?? 0} label={t('element.letterSpacing')} onCommit={(letterSpacing) => report({ letterSpacing })} />
        </Row>
        <Row label={t('element.textWrap')}>
          <select aria-label={t('element.textWrap')} className="h-8 w-full rounded-md border bg-background px-2 text-sm" value={element.textWrap} onChange={(event) => report({ textWrap: event.target.value as 'break' | 'normal' })}>
            <option value="break">{t('element.textWrapBreak')}</option>
            <option value="normal">{t('element.textWrapNormal')}</option>
          </select>
        </Row>
        <Row label={t('element.font')}>
          <select
            aria-label={t('element.font')}
            className="h-8 w-full rounded-md border bg-background px-2 text-sm"
            value={font}
            // The list shows every font in its own face: opening it loads the catalogue.
            onFocus={() => void preloadEditorFonts()}
            onPointerDown={() => void preloadEditorFonts()}
            onChange={(event) => {
              const id = event.target.value;
              void ensureEditorFontLoaded(id).then(() => report({ fontFamily: id }));
            }}
          >
            {EDITOR_FONTS.map((entry) => (
              <option key={entry.id} value={entry.id} style={{ fontFamily: `"${entry.family}"` }}>
                {t(entry.nameKey)}
              </option>
            ))}
          </select>
        </Row>
        <Row label={t('element.style')}>
          <Toggle pressed={bold} label={t('element.weightBold')} onToggle={() => report({ fontWeight: bold ? 'normal' : 'bold' })}>
            <Bold />
          </Toggle>
          <Toggle pressed={element.italic === true} label="Italic" onToggle={() => report({ italic: !element.italic })}>
            <Italic />
          </Toggle>
          <Choice
            label={t('element.style')}
            value={bold ? 'bold' : 'normal'}
            options={[
              { value: 'normal', label: t('element.weightNormal') },
              { value: 'bold', label: t('element.weightBold') },
            ]}
            onChange={(fontWeight) => report({ fontWeight })}
          />
        </Row>
      </Section>
      <FillSection element={element} report={report} />
      <StrokeList strokes={element.strokes} onChange={(strokes) => report({ strokes })} />
      <Section title={t('element.layer')}>
        <Row label={t('element.textAlign')}>
          <Choice
            label={t('element.textAlign')}
            value={element.textAlign ?? 'left'}
            options={[
              { value: 'left', label: t('properties.alignLeft'), icon: <AlignLeft /> },
              { value: 'center', label: t('properties.alignCenter'), icon: <AlignCenter /> },
              { value: 'right', label: t('properties.alignRight'), icon: <AlignRight /> },
            ]}
            onChange={(textAlign) => report({ textAlign })}
          />
        </Row>
        <LayerControls element={element} report={report} />
      </Section>
    </>
  );
}

function FillSection({ element, report }: { element: ElementProperties; report: Report }) {
  const { t } = useTranslation();
  return (
    <Section title={t('element.fill')}>
      <Row label={t('element.color')}>
        <ColorPicker label={t('element.fill')} value={element.fill} onChange={(fill) => report({ fill })} />
      </Row>
    </Section>
  );
}

function KindSections({ element, report, controller, workDir }: { element: ElementProperties; report: Report; controller: EditorController; workDir: string | undefined }) {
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
          <Section title={t('element.layer')}>
            <LayerControls element={element} report={report} />
          </Section>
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
          <Section title={t('element.layer')}>
            <LayerControls element={element} report={report} />
          </Section>
        </>
      );
  }
}

// The selected element's properties; every report is one editor action and one undo step.
export function ElementPanel({ element, controller, workDir }: { element: ElementProperties; controller: EditorController; workDir: string | undefined }) {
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
}
