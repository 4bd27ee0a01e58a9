import { LOCAL_SETTINGS } from '../../settings/localSettings';
import { EngineTabSwitch } from '../create/EngineTabSwitch';
import { useEngineTab } from '../create/useEngineTab';
import { BatchCloudTab } from './BatchCloudTab';
import { BatchLocalTab } from './BatchLocalTab';

export interface BatchViewProps {
  // Called after a submission that the task table should show next.
  onSubmitted: () => void;
}

export function BatchView({ onSubmitted }: BatchViewProps) {
  const { showSwitch, tab, choose } = useEngineTab(LOCAL_SETTINGS.batchEngineTab);
  return (
    <div className="mx-auto w-full max-w-4xl space-y-4 p-6">
      {showSwitch && <EngineTabSwitch value={tab} onChange={choose} />}
      {tab === 'local' ? <BatchLocalTab onSubmitted={onSubmitted} /> : <BatchCloudTab onSubmitted={onSubmitted} />}
    </div>
  );
}
