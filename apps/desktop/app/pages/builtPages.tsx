// The framed pages that have their screen, by address. Every other address shows the placeholder.
// A feature area adds its page here when it is built.
import type { ComponentType } from 'react';

import { CheckinPage } from '../../client/mood/checkin/components/CheckinPage';
import { HistoryPage } from '../../client/mood/history/components/HistoryPage';

export const BUILT_PAGES: Readonly<Record<string, ComponentType>> = {
  '/checkin': CheckinPage,
  '/history': HistoryPage,
};
