// The engine tab a view shows: the stored choice while the switch is allowed, else the local tab
// (the stored choice then stays as it is for when the switch comes back).
import { useState } from 'react';
import { readSetting, writeSetting, type EngineTab, type LocalSetting } from '../../settings/localSettings';
import { useRuntimeFlags } from '../../cloud/runtimeFlags';

export function useEngineTab(setting: LocalSetting<EngineTab>) {
  const { showEngineTabSwitch } = useRuntimeFlags();
  const [stored, setStored] = useState<EngineTab>(() => readSetting(setting) ?? 'local');
  const choose = (tab: EngineTab) => {
    writeSetting(setting, tab);
    setStored(tab);
  };
  return { showSwitch: showEngineTabSwitch, tab: showEngineTabSwitch ? stored : ('local' as EngineTab), choose };
}
