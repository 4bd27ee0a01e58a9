import { describe, expect, it } from 'vitest';
import { isWellFormedAccessToken } from './accessToken';
import { accountLabel, mergeProfile } from './authSession';
import { catalogLocale } from './catalogLocale';
import { nextSignInPollDelay } from './signInWait';

describe('access token form', () => {
  it.each([
    ['qvat.payload.signature', true],
    ['qvat.a.b.c', true],
    ['qvat.payload', false],
    ['other.payload.signature', false],
    ['QVAT.payload.signature', false],
    ['qvat..signature', false],
    ['qvat.payload.', false],
    ['', false],
  ])('%j is well-formed: %s', (token, wellFormed) => {
    expect(isWellFormedAccessToken(token, 'qvat')).toBe(wellFormed);
  });
});

describe('catalogue locale', () => {
  it.each([
    ['en', 'en'],
    ['zh-CN', 'zh-CN'],
    [' zh-TW ', 'zh-TW'],
    ['ja-JP', 'ja-JP'],
    ['pt', 'pt'],
    ['ZH-HK', 'zh-TW'],
    ['zh-Hant-MO', 'zh-TW'],
    ['zh-SG', 'zh-CN'],
    ['ja', 'ja-JP'],
    ['FR', 'fr'],
    ['ko', 'en'],
    ['de', 'en'],
    ['it', 'en'],
  ])('%j asks in %j', (tag, locale) => {
    expect(catalogLocale(tag)).toBe(locale);
  });
});

describe('sign-in poll delay', () => {
  it.each([
    [undefined, 0, 5_000],
    [0, 0, 5_000],
    [-3, 0, 5_000],
    [2, 0, 5_000],
    [12, 0, 12_000],
    ['12', 0, 5_000],
    [12, 295_000, 5_000],
    [12, 299_000, 1_000],
    [5, 300_000, null],
    [5, 301_000, null],
  ])('interval %j after %d ms waits %j', (interval, elapsed, delay) => {
    expect(nextSignInPollDelay(interval, elapsed)).toBe(delay);
  });
});

describe('profile merge', () => {
  it('overwrites the seven profile fields, drops the ones the profile lacks and keeps the refresh token', () => {
    const merged = mergeProfile(
      { userId: 1, account: 'old', nickname: 'Old', phone: '1', accessToken: 'x', refreshToken: 'r', pointsBalance: 3, membership: 'gold' },
      { userId: 1, account: 'new', pointsBalance: 40, points: { total: 40 } },
      'qvat.a.b',
    );
    expect(JSON.stringify(merged)).toBe(
      '{"userId":1,"account":"new","accessToken":"qvat.a.b","refreshToken":"r","pointsBalance":40,"points":{"total":40}}',
    );
  });

  it.each([
    [{ nickname: 'Nick', account: 'acc', userId: 7 }, 'Nick'],
    [{ nickname: '', account: 'acc', userId: 7 }, 'acc'],
    [{ userId: 7 }, '7'],
    [{}, ''],
  ])('account label of %j is %j', (fields, label) => {
    expect(accountLabel({ accessToken: 't', ...fields })).toBe(label);
  });
});
