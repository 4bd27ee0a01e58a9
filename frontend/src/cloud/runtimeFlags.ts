// Feature flags the cloud service sets for this application, cached for the page's lifetime.
import { useEffect, useState } from 'react';
import { fetchRuntimeEnvConfigs, type RuntimeEnvConfigEntry } from './accountApi';

export interface RuntimeFlags {
  showEngineTabSwitch: boolean;
  showImageAiEdit: boolean;
}

export const DEFAULT_RUNTIME_FLAGS: RuntimeFlags = { showEngineTabSwitch: true, showImageAiEdit: true };

const FLAG_KEYS: Record<keyof RuntimeFlags, string> = {
  showEngineTabSwitch: 'TRANSLATE_SHOW_ENGINE_TAB_SWITCH',
  showImageAiEdit: 'TRANSLATE_SHOW_IMAGE_AI_EDIT',
};

export function flagsFromConfigs(entries: RuntimeEnvConfigEntry[]): RuntimeFlags {
  const flags = { ...DEFAULT_RUNTIME_FLAGS };
  for (const flag of Object.keys(FLAG_KEYS) as (keyof RuntimeFlags)[]) {
    const entry = entries.find(
      (item) => item?.enabled === true && item.envKey === FLAG_KEYS[flag] && item.scopeType === 'global' && item.scopeRef === 'translate_app',
    );
    if (entry) flags[flag] = ['1', 'true', 'yes', 'on'].includes(String(entry.valueTemplate ?? '').trim().toLowerCase());
  }
  return flags;
}

let cached: RuntimeFlags | null = null;
let inFlight: Promise<RuntimeFlags> | null = null;
// A reload makes every earlier load's answer stale.
let generation = 0;
const listeners = new Set<(flags: RuntimeFlags) => void>();

// Hears the answer of every newest load, a reload's included; returns the function that stops it.
export function onRuntimeFlags(listener: (flags: RuntimeFlags) => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

function announce(flags: RuntimeFlags): RuntimeFlags {
  for (const listener of [...listeners]) listener(flags);
  return flags;
}

export function currentRuntimeFlags(): RuntimeFlags {
  return cached ?? DEFAULT_RUNTIME_FLAGS;
}

function startLoad(): Promise<RuntimeFlags> {
  const mine = ++generation;
  // A reload began since this load: the newer answer is the one every caller should see.
  const newest = () => inFlight ?? currentRuntimeFlags();
  const load: Promise<RuntimeFlags> = fetchRuntimeEnvConfigs().then(
    (entries) => {
      if (mine !== generation) return newest();
      cached = flagsFromConfigs(Array.isArray(entries) ? entries : []);
      return announce(cached);
    },
    () => (mine === generation ? announce(DEFAULT_RUNTIME_FLAGS) : newest()),
  );
  inFlight = load;
  void load.finally(() => {
    if (inFlight === load) inFlight = null;
  });
  return load;
}

export function loadRuntimeFlags(): Promise<RuntimeFlags> {
  if (cached) return Promise.resolve(cached);
  return inFlight ?? startLoad();
}

export function reloadRuntimeFlags(): Promise<RuntimeFlags> {
  cached = null;
  return startLoad();
}

// The flags for a view while it is shown: the held ones, then the loaded ones, then every reload's.
export function useRuntimeFlags(): RuntimeFlags {
  const [flags, setFlags] = useState(currentRuntimeFlags);
  useEffect(() => {
    let shown = true;
    void loadRuntimeFlags().then((loaded) => shown && setFlags(loaded));
    const stopListening = onRuntimeFlags(setFlags);
    return () => {
      shown = false;
      stopListening();
    };
  }, []);
  return flags;
}
