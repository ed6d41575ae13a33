import { useCheckin } from '../hooks/useCheckin';
import { useCheckinStatus } from '../hooks/useCheckinStatus';
import { CheckinFlow } from './CheckinFlow';

/** The page `/checkin`. */
export function CheckinPage() {
  const status = useCheckinStatus();
  const submission = useCheckin();
  return <CheckinFlow status={status} submission={submission} />;
}
