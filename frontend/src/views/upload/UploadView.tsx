import { LOCAL_SETTINGS } from '../../settings/localSettings';
import { EngineTabSwitch } from '../create/EngineTabSwitch';
import { useEngineTab } from '../create/useEngineTab';
import { CloudTab } from './CloudTab';
import { LocalTab } from './LocalTab';

export interface UploadViewProps {
  // Called after a submission that the task table should show next.
  onSubmitted: () => void;
}

export function UploadView({ onSubmitted }: UploadViewProps) {
  const { showSwitch, tab, choose } = useEngineTab(LOCAL_SETTINGS.createEngineTab);
  return (
    <div className="mx-auto w-full max-w-4xl space-y-4 p-6">
      {showSwitch && <EngineTabSwitch value={tab} onChange={choose} />}
      {tab === 'local' ? <LocalTab /> : <CloudTab onSubmitted={onSubmitted} />}
    </div>
  );
}
