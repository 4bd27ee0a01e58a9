// The cloud form's languages, the batch view's save mode, and the ignore-product box.
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import type { CloudFormConfig } from '../../cloud/catalog';
import { SelectField } from './SelectField';
import type { CloudFormValues } from './useCloudForm';

export interface CloudOptionsPanelProps {
  config: CloudFormConfig;
  values: CloudFormValues;
  onChange: (values: CloudFormValues) => void;
  disabled?: boolean;
  saveModeSelect?: ReactNode;
}

export function CloudOptionsPanel({ config, values, onChange, disabled, saveModeSelect }: CloudOptionsPanelProps) {
  const { t } = useTranslation();
  return (
    <section className="space-y-3 rounded-lg border bg-card p-4">
      <div className="flex flex-wrap gap-3">
        <SelectField label={t('cloud.sourceLang')} value={values.sourceLang} options={config.sourceLangOptions ?? []} disabled={disabled} onChange={(sourceLang) => onChange({ ...values, sourceLang })} />
        <SelectField label={t('cloud.targetLang')} value={values.targetLang} options={config.targetLangOptions ?? []} disabled={disabled} onChange={(targetLang) => onChange({ ...values, targetLang })} />
        {saveModeSelect}
      </div>
      <label className="flex items-center gap-2 text-sm">
        <input type="checkbox" checked={values.ignoreProduct} disabled={disabled} onChange={(event) => onChange({ ...values, ignoreProduct: event.target.checked })} />
        {t('cloud.ignoreProduct')}
      </label>
    </section>
  );
}
