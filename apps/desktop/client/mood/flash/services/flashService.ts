// Flash moods in the backend: polls written by managers, one answer document per member.
import {
  addDoc,
  getDoc,
  onSnapshot,
  orderBy,
  query,
  serverTimestamp,
  setDoc,
  Timestamp,
  where,
  type Unsubscribe,
} from '@quorvel/backend-client';

import {
  COLLECTIONS,
  FirestoreServiceError,
  typedCollection,
  typedDoc,
  type OrgId,
  type UserId,
} from '../../../core';
import {
  FLASH_DURATIONS_HOURS,
  isRunning,
  isValidAnswer,
  MAX_QUESTION_LENGTH,
  readFlashMood,
  type FlashAnswer,
  type FlashAudienceType,
  type FlashMood,
  type FlashQuestionType,
} from './flashModel';

const pollsPath = (orgId: OrgId) => COLLECTIONS.zerezuzors(orgId);
const responsePath = (orgId: OrgId, pollId: string) => `${pollsPath(orgId)}/${pollId}/responses`;

export interface CreateZerezUzorInput {
  orgId: OrgId;
  createdBy: UserId;
  createdByName?: string | null;
  question: string;
  questionType: FlashQuestionType;
  audienceType: FlashAudienceType;
  audienceServiceIds: string[];
  expiryHours: number;
}

const invalid = (message: string, path: string) =>
  new FirestoreServiceError(message, 'invalid-argument', path);

/** Creates the poll with its starting values; returns its id. */
export async function createZerezUzor(input: CreateZerezUzorInput): Promise<string> {
  const path = pollsPath(input.orgId);
  const question = input.question.trim();
  if (!question) throw invalid('La question est requise.', path);
  if (question.length > MAX_QUESTION_LENGTH) {
    throw invalid('La question fait au plus 200 caractères.', path);
  }
  if (!(FLASH_DURATIONS_HOURS as readonly number[]).includes(input.expiryHours)) {
    throw invalid('Durée du sondage invalide.', path);
  }
  const services = input.audienceType === 'services' ? input.audienceServiceIds : [];
  if (input.audienceType === 'services' && services.length === 0) {
    throw invalid('Choisissez au moins un service.', path);
  }
  const expiresAt = Timestamp.fromMillis(Date.now() + input.expiryHours * 3_600_000);
  const ref = await addDoc(typedCollection(path), {
    orgId: input.orgId,
    createdBy: input.createdBy,
    createdByName: input.createdByName?.trim() || 'Manager',
    question,
    questionType: input.questionType,
    audienceType: input.audienceType,
    audienceServiceIds: services,
    targetCount: 0,
    responseCount: 0,
    status: 'active',
    expiresAt,
    createdAt: serverTimestamp(),
    updatedAt: serverTimestamp(),
  });
  return ref.id;
}

function subscribe(
  orgId: OrgId,
  activeOnly: boolean,
  onResult: (polls: FlashMood[]) => void,
  onError: (error: Error) => void,
): Unsubscribe {
  const polls = typedCollection(pollsPath(orgId));
  const q = activeOnly
    ? query(polls, where('status', '==', 'active'), orderBy('createdAt', 'desc'))
    : query(polls, orderBy('createdAt', 'desc'));
  return onSnapshot(
    q,
    (snapshot) => {
      const now = new Date();
      const list = snapshot.docs.map((doc) => readFlashMood(doc.id, doc.data()));
      onResult(activeOnly ? list.filter((poll) => isRunning(poll, now)) : list);
    },
    onError,
  );
}

/** The running polls, newest first; a poll leaves the list once its expiry has passed. */
export const subscribeToActiveZerezUzors = (
  orgId: OrgId,
  onResult: (polls: FlashMood[]) => void,
  onError: (error: Error) => void,
) => subscribe(orgId, true, onResult, onError);

/** Every poll, newest first (the manager's history). */
export const subscribeToAllZerezUzors = (
  orgId: OrgId,
  onResult: (polls: FlashMood[]) => void,
  onError: (error: Error) => void,
) => subscribe(orgId, false, onResult, onError);

/** Whether the member's answer document exists. */
export async function checkUserResponse(orgId: OrgId, pollId: string, uid: UserId) {
  const snapshot = await getDoc(typedDoc(responsePath(orgId, pollId), uid));
  return snapshot.exists();
}

/** Writes the member's answer; the backend counts it and credits the reward. */
export async function submitZerezUzorResponse(
  orgId: OrgId,
  poll: Pick<FlashMood, 'id' | 'questionType'>,
  uid: UserId,
  answer: FlashAnswer,
  serviceId?: string | null,
): Promise<void> {
  const path = `${responsePath(orgId, poll.id)}/${uid}`;
  if (!isValidAnswer(poll.questionType, answer)) throw invalid('Réponse invalide.', path);
  await setDoc(typedDoc(responsePath(orgId, poll.id), uid), {
    uid,
    answer,
    ...(serviceId ? { serviceId } : {}),
    respondedAt: serverTimestamp(),
  });
}
