import { useTranslation } from 'react-i18next';

export function CostLine({ count, unitCost }: { count: number; unitCost: number }) {
  const { t } = useTranslation();
  return (
    <p className="text-sm text-muted-foreground">
      {count > 0 ? t('cloud.costSummary', { count, total: count * unitCost, unit: unitCost }) : t('cloud.costPerImage', { cost: unitCost })}
    </p>
  );
}
