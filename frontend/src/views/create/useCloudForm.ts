// The cloud tab's form: values start built in and take the first catalogue's defaults once; later
// catalogues (after a UI language change) only change the options. Also the price and the balance.
import { useEffect, useRef, useState } from 'react';
import { useAuth } from '../../cloud/AuthProvider';
import { defaultTranslateFormConfig, pointsCostFor, TRANSLATE_PRODUCT, type CloudFormConfig } from '../../cloud/catalog';
import { useCloudCatalog } from '../../cloud/useCloudCatalog';

export interface CloudFormValues {
  modelKey: string;
  sourceLang: string;
  targetLang: string;
  ignoreProduct: boolean;
}

const valuesOf = (config: CloudFormConfig): CloudFormValues => ({
  modelKey: config.defaultModelKey,
  sourceLang: config.defaultSourceLang ?? '',
  targetLang: config.defaultTargetLang ?? '',
  ignoreProduct: config.defaultIgnoreProduct ?? true,
});

export function useCloudForm() {
  const { catalog, failure, formConfig } = useCloudCatalog();
  const [values, setValues] = useState(() => valuesOf(defaultTranslateFormConfig));
  const taken = useRef(false);
  useEffect(() => {
    if (!catalog || taken.current) return;
    taken.current = true;
    setValues(valuesOf(formConfig));
  }, [catalog, formConfig]);

  const auth = useAuth();
  const unitCost = catalog ? pointsCostFor(catalog.pointsRules, TRANSLATE_PRODUCT, values.modelKey) : 0;
  const balance = auth.session?.pointsBalance ?? 0;
  return { failure, formConfig, values, setValues, unitCost, balance, auth };
}

// Runs `clear` whenever the user becomes signed in.
export function useClearOnSignIn(signedIn: boolean, clear: () => void) {
  const was = useRef(signedIn);
  useEffect(() => {
    if (signedIn && !was.current) clear();
    was.current = signedIn;
  }, [signedIn, clear]);
}
