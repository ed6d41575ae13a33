import { useCheckinHistory } from '../hooks/useCheckinHistory';
import { CheckinHistoryView } from './CheckinHistoryView';

/** The page `/history`. */
export function HistoryPage() {
  const history = useCheckinHistory();
  return <CheckinHistoryView {...history} />;
}
