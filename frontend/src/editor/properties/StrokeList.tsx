import { Eye, EyeOff, Plus, Trash2 } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { ColorPicker } from '../colour/ColorPicker';
import { Button } from '../../ui/Button';
import { Row, Section } from './controls';
import { NumberField } from './NumberField';
import { newStrokeEntry, type StrokeEntry } from '../model/strokes';

// Every action reports the whole new list.
export function StrokeList({ strokes, onChange }: { strokes: StrokeEntry[]; onChange(strokes: StrokeEntry[]): void }) {
  const { t } = useTranslation();
  const replace = (index: number, patch: Partial<StrokeEntry>) => onChange(strokes.map((entry, i) => (i === index ? { ...entry, ...patch } : entry)));
  return (
    <Section title={t('element.stroke')}>
      {strokes.map((entry, index) => (
        <div key={entry.id} className="space-y-2 rounded-md border p-2" aria-label={t('element.strokeItem', { index: index + 1 })} role="group">
          <div className="flex items-center gap-1 text-xs font-medium">
            <span className="flex-1">{t('element.strokeItem', { index: index + 1 })}</span>
            <Button variant="ghost" size="icon" className="size-7" aria-label={t(entry.visible ? 'element.strokeHide' : 'element.strokeShow')} title={t(entry.visible ? 'element.strokeHide' : 'element.strokeShow')} onClick={() => replace(index, { visible: !entry.visible })}>
              {entry.visible ? <Eye /> : <EyeOff />}
            </Button>
            <Button variant="ghost" size="icon" className="size-7" aria-label={t('element.strokeRemove')} title={t('element.strokeRemove')} onClick={() => onChange(strokes.filter((_, i) => i !== index))}>
              <Trash2 />
            </Button>
          </div>
          <Row label={t('element.color')}>
            <ColorPicker label={t('element.color')} value={entry.color} onChange={(color) => replace(index, { color, visible: true })} />
          </Row>
          <Row label={t('element.strokeWidth')}>
            <NumberField min={0} value={entry.width} label={t('element.strokeWidth')} onCommit={(width) => replace(index, { width: Math.max(0, width), ...(width <= 0 ? { visible: false } : {}) })} />
          </Row>
        </div>
      ))}
      <Button variant="outline" size="sm" className="w-full" onClick={() => onChange([...strokes, newStrokeEntry()])}>
        <Plus />
        {t('element.strokeAdd')}
      </Button>
    </Section>
  );
}
