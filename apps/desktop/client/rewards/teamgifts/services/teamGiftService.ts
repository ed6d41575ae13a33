// Cagnottes in the backend: the organiser files a draft, the backend opens it; contributions and
// the sending go through callables (the backend moves the coins); the beneficiary writes one
// thank-you.
import {
  addDoc,
  getDownloadURL,
  httpsCallable,
  limit,
  onSnapshot,
  orderBy,
  query,
  ref,
  serverTimestamp,
  setDoc,
  Timestamp,
  uploadBytes,
  where,
} from '@quorvel/backend-client';

import {
  callWithRetry,
  COLLECTIONS,
  functions,
  storage,
  typedCollection,
  typedDoc,
  type OrgId,
} from '../../../core';
import {
  readContribution,
  readTeamGift,
  type Contribution,
  type TeamGift,
  type ThankYou,
} from './teamGiftModel';

type Stored = Record<string, unknown>;
const teamGifts = (orgId: OrgId) => typedCollection<Stored>(COLLECTIONS.teamGifts(orgId));
const potPath = (orgId: OrgId, id: string) => `${COLLECTIONS.teamGifts(orgId)}/${id}`;

export interface CreateTeamGiftInput {
  organizerUid: string;
  beneficiaryUid: string;
  beneficiaryName: string;
  beneficiaryPhotoURL: string | null;
  name: string;
  occasionType: string;
  introMessage: string;
  audienceType: 'organization' | 'services' | 'users' | 'mixed';
  audienceServiceIds: string[];
  audienceUserIds: string[];
  deadline: Date;
}

/** Files the draft; returns its id. */
export async function createTeamGift(orgId: OrgId, input: CreateTeamGiftInput): Promise<string> {
  const now = Timestamp.fromDate(new Date());
  const added = await addDoc(teamGifts(orgId), {
    orgId,
    organizerUid: input.organizerUid,
    organizerName: '',
    organizerPhotoURL: null,
    beneficiaryUid: input.beneficiaryUid,
    beneficiaryName: input.beneficiaryName || '',
    beneficiaryPhotoURL: input.beneficiaryPhotoURL ?? null,
    name: input.name.trim(),
    occasionType: input.occasionType,
    introMessage: input.introMessage.trim(),
    audienceType: input.audienceType,
    audienceServiceIds: input.audienceServiceIds,
    audienceUserIds: input.audienceUserIds,
    targetUids: [],
    targetCount: 0,
    totalAmount: 0,
    contributionCount: 0,
    status: 'draft',
    deadline: Timestamp.fromDate(input.deadline),
    reminderSent: false,
    sendProcessed: false,
    closedAt: null,
    sentAt: null,
    createdAt: now,
    updatedAt: now,
  });
  return added.id;
}

/** The pots where the member is invited, organiser, or beneficiary of a sent one. */
export function subscribeToMyTeamGifts(
  orgId: OrgId,
  uid: string,
  onGifts: (gifts: TeamGift[]) => void,
  onError: (error: Error) => void,
): () => void {
  const queries = [
    query(
      teamGifts(orgId),
      where('targetUids', 'array-contains', uid),
      orderBy('createdAt', 'desc'),
      limit(100),
    ),
    query(
      teamGifts(orgId),
      where('organizerUid', '==', uid),
      orderBy('createdAt', 'desc'),
      limit(100),
    ),
    query(
      teamGifts(orgId),
      where('beneficiaryUid', '==', uid),
      where('status', '==', 'sent'),
      orderBy('createdAt', 'desc'),
      limit(100),
    ),
  ];
  const latest: TeamGift[][] = queries.map(() => []);
  const deliver = () => {
    const byId = new Map<string, TeamGift>();
    for (const list of latest) for (const gift of list) byId.set(gift.id, gift);
    onGifts(
      [...byId.values()].sort(
        (a, b) => (b.createdAt?.getTime() ?? 0) - (a.createdAt?.getTime() ?? 0),
      ),
    );
  };
  const stops = queries.map((q, i) =>
    onSnapshot(
      q,
      (snapshot) => {
        latest[i] = snapshot.docs.map((d) => readTeamGift(d.id, d.data()));
        deliver();
      },
      onError,
    ),
  );
  return () => stops.forEach((stop) => stop());
}

/** The pot, live; null when missing (or not readable yet by its beneficiary). */
export function subscribeToTeamGift(
  orgId: OrgId,
  id: string,
  onGift: (gift: TeamGift | null) => void,
  onError: (error: Error) => void,
): () => void {
  return onSnapshot(
    typedDoc<Stored>(COLLECTIONS.teamGifts(orgId), id),
    (snapshot) => {
      const data = snapshot.data();
      onGift(data ? readTeamGift(id, data) : null);
    },
    onError,
  );
}

export function subscribeToContributions(
  orgId: OrgId,
  id: string,
  onList: (list: Contribution[]) => void,
  onError: (error: Error) => void,
): () => void {
  return onSnapshot(
    query(
      typedCollection<Stored>(`${potPath(orgId, id)}/contributions`),
      orderBy('createdAt', 'desc'),
      limit(200),
    ),
    (snapshot) => onList(snapshot.docs.map((d) => readContribution(d.id, d.data()))),
    onError,
  );
}

export function subscribeToThankYou(
  orgId: OrgId,
  id: string,
  onThanks: (thanks: ThankYou | null) => void,
  onError: (error: Error) => void,
): () => void {
  return onSnapshot(
    typedDoc<Stored>(`${potPath(orgId, id)}/thankYou`, 'message'),
    (snapshot) => {
      const data = snapshot.data();
      onThanks(
        data
          ? {
              beneficiaryUid: typeof data.beneficiaryUid === 'string' ? data.beneficiaryUid : '',
              message: typeof data.message === 'string' ? data.message : '',
            }
          : null,
      );
    },
    onError,
  );
}

export interface ContributionInput {
  amount: number;
  message: string;
  mediaURL?: string;
  mediaPath?: string;
  mediaType?: 'photo' | 'video';
}

export async function contributeToTeamGift(
  orgId: OrgId,
  teamGiftId: string,
  input: ContributionInput,
): Promise<unknown> {
  const call = httpsCallable<Stored, unknown>(functions, 'contributeToTeamGift');
  const payload: Stored = { orgId, teamGiftId, amount: input.amount, message: input.message };
  if (input.mediaURL) {
    payload.mediaURL = input.mediaURL;
    payload.mediaPath = input.mediaPath;
    payload.mediaType = input.mediaType;
  }
  const answer = await callWithRetry(() => call(payload), 'contributeToTeamGift');
  return answer.data;
}

export async function sendTeamGift(orgId: OrgId, teamGiftId: string): Promise<void> {
  const call = httpsCallable<Stored, unknown>(functions, 'sendTeamGift');
  await callWithRetry(() => call({ orgId, teamGiftId }), 'sendTeamGift');
}

export async function createThankYou(
  orgId: OrgId,
  teamGiftId: string,
  beneficiaryUid: string,
  message: string,
): Promise<void> {
  await setDoc(typedDoc(`${potPath(orgId, teamGiftId)}/thankYou`, 'message'), {
    beneficiaryUid,
    message,
    createdAt: serverTimestamp(),
  });
}

/** Stores the contribution's photo or video in the member's folder under the pot. */
export async function uploadContributionMedia(
  orgId: OrgId,
  teamGiftId: string,
  uid: string,
  file: File,
  extension: string,
): Promise<{ url: string; path: string }> {
  const path = `${potPath(orgId, teamGiftId)}/contributions/${uid}/contribution_${Date.now()}.${extension}`;
  const stored = ref(storage, path);
  await uploadBytes(stored, file, {
    contentType: file.type || 'application/octet-stream',
    cacheControl: 'public, max-age=31536000',
  });
  return { url: await getDownloadURL(stored), path };
}
