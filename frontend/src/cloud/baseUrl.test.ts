import { describe, expect, it } from 'vitest';
import { getStaticCloudApiBaseUrl, getWebsiteBaseUrl, joinCloudApiUrl, normalizeBaseUrl, type BaseUrlSettings } from './baseUrl';

const settings: BaseUrlSettings = {
  apiZhCn: '= https://api.cn.example/api/',
  apiIntl: '  ',
  websiteZhCn: 'https://www.cn.example',
  websiteIntl: 'https://www.intl.example/',
  domainZhCn: 'cn.example',
  domainIntl: 'intl.example',
};

describe('cloud addresses', () => {
  it.each([
    ['= https://a.example/api/', 'https://a.example/api'],
    ['==  https://a.example', 'https://a.example'],
    ['  https://a.example//', 'https://a.example/'],
    ['', ''],
  ])('normalises %j to %j', (text, url) => {
    expect(normalizeBaseUrl(text)).toBe(url);
  });

  it('chooses the zh-CN setting only for exactly zh-CN, and a built-in default for a blank one', () => {
    expect(getStaticCloudApiBaseUrl('zh-CN', settings)).toBe('https://api.cn.example/api');
    expect(getStaticCloudApiBaseUrl('zh-TW', settings)).toMatch(/^https:\/\/\S+$/);
    expect(getStaticCloudApiBaseUrl('zh-TW', settings)).not.toBe('https://api.cn.example/api');
    expect(getWebsiteBaseUrl('en', settings)).toBe('https://www.intl.example');
  });

  it('joins paths with one slash and keeps absolute addresses', () => {
    expect(joinCloudApiUrl('https://a.example/api/', 'users/me')).toBe('https://a.example/api/users/me');
    expect(joinCloudApiUrl('https://a.example/api', '/users/me')).toBe('https://a.example/api/users/me');
    expect(joinCloudApiUrl('https://a.example/api', 'HTTPS://b.example/x')).toBe('HTTPS://b.example/x');
  });
});
