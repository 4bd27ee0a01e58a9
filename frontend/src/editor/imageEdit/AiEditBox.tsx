import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button';
import { fetchProductCatalog } from '../../cloud/accountApi';
import { runCloudImageEdit } from '../../cloud/aiEdit';
import { useAuth } from '../../cloud/AuthProvider';
import { FREE_EDIT_PRODUCT, freeEditFormConfig, pointsCostFor, type CloudFormConfig, type PointsRule } from '../../cloud/catalog';
import { editFilePath } from './editFiles';

export interface AiEditFiles {
  imagePath: string;
  maskPath?: string;
  folder: string;
}

// Runs one cloud edit under the dialog's busy state; `run` answers the result's path.
export type AiEditRun = (busyText: string, run: (files: AiEditFiles) => Promise<string>) => Promise<void>;

// The refusals a user meets before anything is sent: not signed in, no prompt, too few points.
export function aiEditRefusal(input: { token?: string; prompt: string; cost: number; balance?: number }): { key: string; values?: Record<string, number> } | undefined {
  if (!input.token) return { key: 'imageEdit.loginRequired' };
  if (!input.prompt.trim()) return { key: 'imageEdit.promptRequired' };
  const balance = input.balance ?? 0;
  if (input.cost > balance) return { key: 'imageEdit.insufficientPoints', values: { cost: input.cost, balance } };
  return undefined;
}

export function AiEditBox({ busy, hasWorkDir, onError, onRun }: { busy: boolean; hasWorkDir: boolean; onError(text: string): void; onRun: AiEditRun }) {
  const { t } = useTranslation();
  const auth = useAuth();
  const [form, setForm] = useState<CloudFormConfig>(() => freeEditFormConfig(null));
  const [rules, setRules] = useState<PointsRule[]>([]);
  const [modelKey, setModelKey] = useState(form.defaultModelKey);
  const [prompt, setPrompt] = useState('');

  useEffect(() => {
    let current = true;
    fetchProductCatalog().then(
      (catalog) => {
        if (!current) return;
        const next = freeEditFormConfig(catalog);
        setForm(next);
        setModelKey(next.defaultModelKey);
        setRules(catalog.pointsRules ?? []);
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, []);

  const cost = pointsCostFor(rules, FREE_EDIT_PRODUCT, modelKey);
  const token = auth.isAuthenticated ? auth.session?.accessToken : undefined;

  const press = async () => {
    if (!hasWorkDir) return;
    const refusal = aiEditRefusal({ token, prompt, cost, balance: auth.session?.pointsBalance });
    if (refusal || !token) return onError(t(refusal?.key ?? 'imageEdit.loginRequired', refusal?.values));
    await onRun(t('imageEdit.aiEditing'), ({ imagePath, maskPath, folder }) =>
      runCloudImageEdit({ accessToken: token, modelKey, userPrompt: prompt, imagePath, maskPath, outputDir: folder, outputPath: editFilePath(folder, 'free_edit') }),
    );
  };

  return (
    <section className="space-y-2 rounded-md border p-3" aria-label={t('imageEdit.aiEdit')}>
      <h3 className="text-sm font-semibold">{t('imageEdit.aiEdit')}</h3>
      {!auth.isAuthenticated && (
        <Button variant="outline" size="sm" className="w-full" disabled={busy || auth.loginPending} onClick={() => void auth.loginWithBrowser()}>
          {t(auth.loginPending ? 'cloud.waitingBrowser' : 'cloud.login')}
        </Button>
      )}
      <label className="block space-y-1 text-xs">
        <span>{t('imageEdit.model')}</span>
        <select aria-label={t('imageEdit.model')} className="h-8 w-full rounded-md border bg-background px-2 text-sm" disabled={busy} value={modelKey} onChange={(event) => setModelKey(event.target.value)}>
          {form.modelOptions.map((option) => (
            <option key={option.value} value={option.value}>
              {option.label}
            </option>
          ))}
        </select>
      </label>
      <textarea rows={4} aria-label={t('imageEdit.aiEdit')} className="w-full rounded-md border bg-background p-2 text-sm" placeholder={t('imageEdit.promptPlaceholder')} disabled={busy} value={prompt} onChange={(event) => setPrompt(event.target.value)} />
      <p className="text-xs text-muted-foreground">{t('imageEdit.costHint', { cost })}</p>
      <Button size="sm" className="w-full" disabled={busy} onClick={() => void press()}>
        {t('imageEdit.aiEdit')}
      </Button>
    </section>
  );
}
