import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { RuntimeEnvConfigEntry } from './accountApi';
import { flagsFromConfigs } from './runtimeFlags';
import { fakeCloud, fakePage } from './testing/fakeBrowser';

const entry = (envKey: string, valueTemplate: string, extra: Partial<RuntimeEnvConfigEntry> = {}): RuntimeEnvConfigEntry => ({
  scopeType: 'global',
  scopeRef: 'translate_app',
  envKey,
  valueTemplate,
  enabled: true,
  ...extra,
});
const SWITCH = 'TRANSLATE_SHOW_ENGINE_TAB_SWITCH';
const AI_EDIT = 'TRANSLATE_SHOW_IMAGE_AI_EDIT';

// A fresh module per test: the cache lives for the page.
const freshFlags = async () => {
  vi.resetModules();
  return import('./runtimeFlags');
};

describe('flags from runtime-env configs', () => {
  it.each([
    ['no translate_app entry leaves both true', [entry(SWITCH, '0', { scopeRef: 'other_app' })], true, true],
    ['" ON " is true', [entry(SWITCH, ' ON '), entry(AI_EDIT, '0')], true, false],
    ['"off" is false', [entry(SWITCH, 'off')], false, true],
    ['any other word is false', [entry(AI_EDIT, 'enabled')], true, false],
    ['a disabled entry is ignored', [entry(SWITCH, '0', { enabled: false })], true, true],
    ['a non-global scope is ignored', [entry(SWITCH, '0', { scopeType: 'user' })], true, true],
    ['the first matching entry decides', [entry(SWITCH, 'no'), entry(SWITCH, 'yes')], false, true],
  ])('%s', (_name, entries, showEngineTabSwitch, showImageAiEdit) => {
    expect(flagsFromConfigs(entries)).toEqual({ showEngineTabSwitch, showImageAiEdit });
  });
});

describe('flag cache', () => {
  beforeEach(() => fakePage());
  afterEach(() => vi.unstubAllGlobals());

  it('concurrent loads share one request and later loads use the cache', async () => {
    const cloud = fakeCloud({ 'GET /products/runtime-env-configs': [{ json: [entry(SWITCH, 'false')] }] });
    const flags = await freshFlags();
    expect(flags.currentRuntimeFlags()).toEqual({ showEngineTabSwitch: true, showImageAiEdit: true });
    const [a, b] = await Promise.all([flags.loadRuntimeFlags(), flags.loadRuntimeFlags()]);
    expect(a).toEqual({ showEngineTabSwitch: false, showImageAiEdit: true });
    expect(b).toEqual(a);
    await flags.loadRuntimeFlags();
    expect(cloud.requests).toHaveLength(1);
    expect(cloud.requests[0].headers).toEqual({});
    expect(flags.currentRuntimeFlags()).toEqual(a);
  });

  it('a failed load answers the defaults and caches nothing', async () => {
    const cloud = fakeCloud({ 'GET /products/runtime-env-configs': [{ status: 500, body: 'down' }, { json: [entry(AI_EDIT, '0')] }] });
    const flags = await freshFlags();
    expect(await flags.loadRuntimeFlags()).toEqual({ showEngineTabSwitch: true, showImageAiEdit: true });
    expect(await flags.loadRuntimeFlags()).toEqual({ showEngineTabSwitch: true, showImageAiEdit: false });
    expect(cloud.requests).toHaveLength(2);
  });

  it('a reload forgets the cache at once and a stale load never overwrites the new one', async () => {
    let release: (reply: { json: unknown }) => void = () => undefined;
    const slow = new Promise<{ json: unknown }>((resolve) => (release = resolve));
    fakeCloud({ 'GET /products/runtime-env-configs': [() => slow, { json: [entry(SWITCH, '1'), entry(AI_EDIT, '0')] }] });
    const flags = await freshFlags();
    const heard: unknown[] = [];
    flags.onRuntimeFlags((answer) => heard.push(answer));
    const first = flags.loadRuntimeFlags();
    const reloaded = await flags.reloadRuntimeFlags();
    expect(reloaded).toEqual({ showEngineTabSwitch: true, showImageAiEdit: false });
    release({ json: [entry(SWITCH, '0')] });
    expect(await first).toEqual(reloaded);
    expect(flags.currentRuntimeFlags()).toEqual(reloaded);
    // Subscribers hear the reload's answer once and never the stale one.
    expect(heard).toEqual([reloaded]);
  });
});
