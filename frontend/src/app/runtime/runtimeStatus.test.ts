import { describe, expect, it } from 'vitest';
import type { EngineWarmupStatus } from '../../backend/records';
import { engineDotState } from '../../chrome/EngineStatusBox';
import { wholePercent } from './setupProgress';
import { needsSetupFor } from './useRuntimeGate';

const status = (fields: Partial<EngineWarmupStatus>): EngineWarmupStatus => ({
  warming: false,
  ready: false,
  ocrReady: false,
  inpaintReady: false,
  error: null,
  inpaintFills: null,
  ...fields,
});

describe('runtime gate and engine status', () => {
  it.each([
    [{ installed: true, needsPrompt: true }, false],
    [{ skipped: true, needsPrompt: true }, false],
    [{ needsPrompt: true }, true],
    [{ needsPrompt: false }, false],
  ])('%j needs setup: %s', (fields, expected) => {
    const base = { installed: false, skipped: false, needsPrompt: false, bundledInstall: false, downloadUrl: null, platform: 'linux-x86_64', downloadInProgress: false, unavailableReason: null };
    expect(needsSetupFor({ ...base, ...fields })).toBe(expected);
  });

  it.each([
    [99.6, 100],
    [0, 0],
    [42.4, 42],
    [130, 100],
  ])('percent %d fills %d', (percent, whole) => {
    expect(wholePercent(percent)).toBe(whole);
  });

  it('shows a service that is not ready as pending while warming and as failed after an error', () => {
    expect(engineDotState(true, status({ error: 'boom' }))).toBe('ready');
    expect(engineDotState(false, status({ warming: true }))).toBe('pending');
    expect(engineDotState(false, status({}))).toBe('pending');
    expect(engineDotState(false, status({ error: 'boom' }))).toBe('error');
    expect(engineDotState(false, status({ error: 'boom', warming: true }))).toBe('pending');
  });
});
