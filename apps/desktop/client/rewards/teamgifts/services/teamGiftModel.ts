// A cagnotte, its contributions and its thank-you as the client reads them, and the figures the
// pages show.
import { readDate } from '../../../core';

export interface TeamGift {
  id: string;
  organizerUid: string;
  organizerName: string;
  organizerPhotoURL: string | null;
  beneficiaryUid: string;
  beneficiaryName: string;
  beneficiaryPhotoURL: string | null;
  name: string;
  occasionType: string;
  introMessage: string;
  targetCount: number;
  totalAmount: number;
  contributionCount: number;
  status: string;
  deadline: Date | null;
  sentAt: Date | null;
  createdAt: Date | null;
}

export interface Contribution {
  id: string;
  contributorUid: string;
  contributorName: string;
  contributorPhotoURL: string | null;
  amount: number;
  message: string;
  mediaURL: string | null;
  mediaType: 'photo' | 'video' | null;
  createdAt: Date | null;
}

export interface ThankYou {
  beneficiaryUid: string;
  message: string;
}

type Stored = Record<string, unknown>;
const text = (value: unknown): string | null => (typeof value === 'string' ? value : null);
const num = (value: unknown): number =>
  typeof value === 'number' && Number.isFinite(value) ? value : 0;
const date = (value: unknown): Date | null => (value ? readDate(value) : null);

export function readTeamGift(id: string, s: Stored): TeamGift {
  return {
    id,
    organizerUid: text(s.organizerUid) ?? '',
    organizerName: text(s.organizerName) ?? '',
    organizerPhotoURL: text(s.organizerPhotoURL),
    beneficiaryUid: text(s.beneficiaryUid) ?? '',
    beneficiaryName: text(s.beneficiaryName) ?? '',
    beneficiaryPhotoURL: text(s.beneficiaryPhotoURL),
    name: text(s.name) ?? '',
    occasionType: text(s.occasionType) ?? 'other',
    introMessage: text(s.introMessage) ?? '',
    targetCount: num(s.targetCount),
    totalAmount: num(s.totalAmount),
    contributionCount: num(s.contributionCount),
    status: text(s.status) ?? 'active',
    deadline: date(s.deadline),
    sentAt: date(s.sentAt),
    createdAt: date(s.createdAt),
  };
}

export function readContribution(id: string, s: Stored): Contribution {
  const type = text(s.mediaType);
  return {
    id,
    contributorUid: text(s.contributorUid) ?? '',
    contributorName: text(s.contributorName) ?? '',
    contributorPhotoURL: text(s.contributorPhotoURL),
    amount: num(s.amount),
    message: text(s.message) ?? '',
    mediaURL: text(s.mediaURL),
    mediaType: type === 'photo' || type === 'video' ? type : null,
    createdAt: date(s.createdAt),
  };
}

/** Share of the invited who contributed, in whole per cent, 0 without invitees, at most 100. */
export function progressPercent(gift: Pick<TeamGift, 'contributionCount' | 'targetCount'>) {
  if (gift.targetCount <= 0) return 0;
  return Math.min(100, Math.round((gift.contributionCount / gift.targetCount) * 100));
}

/** Whole days left before the deadline, never below 0. */
export function daysLeft(deadline: Date | null, now = Date.now()): number {
  if (!deadline) return 0;
  return Math.max(0, Math.ceil((deadline.getTime() - now) / 86_400_000));
}

export const plural = (count: number, word: string) => `${word}${count > 1 ? 's' : ''}`;

// The contribution form's amount: at most min(500, balance), never below 1.
export const MAX_CONTRIBUTION = 500;
export const MAX_MEDIA_BYTES = 52_428_800;

export const contributionMax = (balance: number) => Math.min(MAX_CONTRIBUTION, balance);
export const initialContribution = (balance: number) => Math.min(5, Math.max(1, balance));
export function clampContribution(value: number, max: number): number {
  if (!Number.isFinite(value) || value < 1) return 1;
  return Math.min(max, value);
}

/** The stored file's extension: after the last dot, lower-cased; "mp4"/"jpg" when empty. */
export function mediaExtension(file: { name: string; type: string }): string {
  const dot = file.name.lastIndexOf('.');
  const ext = (dot >= 0 ? file.name.slice(dot + 1) : file.name).toLowerCase();
  if (ext) return ext;
  return file.type.startsWith('video/') ? 'mp4' : 'jpg';
}

/** Why a picked file is refused, or null. */
export function mediaRefusal(file: { size: number; type: string }): string | null {
  if (file.size > MAX_MEDIA_BYTES) return 'Fichier trop lourd (50 Mo max).';
  if (!file.type.startsWith('image/') && !file.type.startsWith('video/')) {
    return 'Format non supporté (photo ou vidéo uniquement).';
  }
  return null;
}
