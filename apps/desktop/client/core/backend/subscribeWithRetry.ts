import { onSnapshot, type Query, type QuerySnapshot } from '@quorvel/backend-client';

import { subscribeWithRetryUsing } from './retryingSubscription';

/**
 * Keeps a live query alive through listener errors (see `subscribeWithRetryUsing`).
 * Returns the cancel function.
 */
export function subscribeWithRetry<T>(
  query: Query<T>,
  onResult: (snapshot: QuerySnapshot<T>) => void,
  label = 'QueryRetry',
): () => void {
  return subscribeWithRetryUsing<Query<T>, QuerySnapshot<T>>(
    (q, onNext, onError) => onSnapshot(q, onNext, onError),
    query,
    onResult,
    label,
  );
}
