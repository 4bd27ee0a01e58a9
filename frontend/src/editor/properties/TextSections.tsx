import { AlignCenter, AlignLeft, AlignRight, Bold, Italic } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Choice, Row, Section, Toggle } from './controls';
import { FillSection, LayerControls, type SectionProps } from './elementSections';
import { FontSelect } from './FontSelect';
import { NumberField } from './NumberField';
import { StrokeList } from './StrokeList';
import { usePendingCommit } from './usePendingCommit';

function ContentField({ element, report }: SectionProps) {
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

export function TextSections({ element, report }: SectionProps) {
  const { t } = useTranslation();
  const font = element.fontFamily ?? '';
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
          <FontSelect value={font} onPick={(fontFamily) => report({ fontFamily })} />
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
