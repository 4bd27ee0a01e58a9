// The catalogue as a cloud tab holds it: loaded when shown and again on every UI language change.
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { fetchProductCatalog } from './accountApi';
import { defaultTranslateFormConfig, translateFormConfig, type CloudFormConfig, type ProductCatalog } from './catalog';

export interface CloudCatalogState {
  catalog: ProductCatalog | null;
  failure: string | null;
  formConfig: CloudFormConfig;
}

export function useCloudCatalog(): CloudCatalogState {
  const { t, i18n } = useTranslation();
  const [state, setState] = useState<CloudCatalogState>({ catalog: null, failure: null, formConfig: defaultTranslateFormConfig });

  useEffect(() => {
    let shown = true;
    fetchProductCatalog(i18n.language).then(
      (catalog) => shown && setState({ catalog, failure: null, formConfig: translateFormConfig(catalog) }),
      (error: unknown) => {
        if (!shown) return;
        const message = error instanceof Error && error.message ? error.message : t('cloud.loadConfigFailed');
        setState((previous) => ({ ...previous, failure: message }));
      },
    );
    return () => {
      shown = false;
    };
  }, [i18n.language, t]);

  return state;
}
