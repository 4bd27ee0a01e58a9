/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_CLOUD_API_BASE_URL_ZH_CN?: string;
  readonly VITE_CLOUD_API_BASE_URL_INTL?: string;
  readonly VITE_WEBSITE_BASE_URL_ZH_CN?: string;
  readonly VITE_WEBSITE_BASE_URL_INTL?: string;
  readonly VITE_CLOUD_API_DOMAIN_ZH_CN?: string;
  readonly VITE_CLOUD_API_DOMAIN_INTL?: string;
  readonly VITE_CLOUD_ACCESS_TOKEN_MARKER?: string;
}
