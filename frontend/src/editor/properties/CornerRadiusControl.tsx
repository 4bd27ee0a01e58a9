import { Square, SquareDashed } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { cornerList, type CornerRadius, type Corners } from '../model/corners';
import { Toggle } from './controls';
import { NumberField } from './NumberField';

const CORNER_KEYS = ['element.cornerTopLeft', 'element.cornerTopRight', 'element.cornerBottomRight', 'element.cornerBottomLeft'];

export function CornerRadiusControl({ value, onChange }: { value: CornerRadius; onChange(value: CornerRadius): void }) {
  const { t } = useTranslation();
  const four = cornerList(value);
  const differ = four.some((v) => v !== four[0]);
  const [individual, setIndividual] = useState(differ);
  useEffect(() => {
    if (differ) setIndividual(true);
  }, [differ]);
  const toggleLabel = t(individual ? 'element.cornerRadiusUnified' : 'element.cornerRadiusIndividual');

  return (
    <div className="space-y-2">
      <div className="flex items-center gap-2">
        <NumberField min={0} value={four[0]} label={t('element.cornerRadius')} onCommit={(v) => onChange(individual ? [v, v, v, v] : v)} />
        <Toggle
          pressed={individual}
          label={toggleLabel}
          onToggle={() => {
            if (individual) {
              setIndividual(false);
              onChange(four[0]);
            } else setIndividual(true);
          }}
        >
          {individual ? <SquareDashed /> : <Square />}
        </Toggle>
      </div>
      {individual && (
        <div className="grid grid-cols-2 gap-2">
          {CORNER_KEYS.map((key, index) => (
            <label key={key} className="space-y-1 text-xs text-muted-foreground">
              {t(key)}
              <NumberField min={0} value={four[index]} label={t(key)} onCommit={(v) => onChange(four.map((old, i) => (i === index ? Math.max(0, v) : old)) as Corners)} />
            </label>
          ))}
        </div>
      )}
    </div>
  );
}
