import { useTranslation } from 'react-i18next';
import type { SaveMode } from '../../backend/records';
import { SelectField } from '../create/SelectField';
import { SAVE_MODE_LABEL_KEYS, SAVE_MODES } from './batchChoices';

export function SaveModeSelect({ value, onChange, disabled }: { value: SaveMode; onChange: (mode: SaveMode) => void; disabled: boolean }) {
  const { t } = useTranslation();
  return (
    <SelectField
      label={t('batch.saveMode')}
      value={value}
      disabled={disabled}
      options={SAVE_MODES.map((mode) => ({ value: mode, label: t(SAVE_MODE_LABEL_KEYS[mode]) }))}
      onChange={(mode) => onChange(mode as SaveMode)}
    />
  );
}
