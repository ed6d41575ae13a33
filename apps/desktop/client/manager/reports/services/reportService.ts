// Reports: listed and read as documents, generated, shared and checked through callables. The
// share password is drawn by the backend and given back once; only a salted hash of it is kept,
// where no client reads.
import {
  deleteDoc,
  getDoc,
  getDocs,
  httpsCallable,
  limit,
  orderBy,
  query,
} from '@quorvel/backend-client';

import {
  callWithRetry,
  functions,
  readDate,
  typedCollection,
  typedDoc,
  type OrgId,
} from '../../../core';
import type { PublicReport, Report, ReportListItem } from './reportTypes';

const reports = (orgId: OrgId) => `orgs/${orgId}/reports`;

export async function fetchReports(orgId: OrgId, max = 12): Promise<ReportListItem[]> {
  const snapshot = await getDocs(
    query(
      typedCollection<Partial<Report>>(reports(orgId)),
      orderBy('generatedAt', 'desc'),
      limit(Math.min(max, 50)),
    ),
  );
  return snapshot.docs.map((d) => {
    const data = d.data();
    return {
      id: d.id,
      title: data.title ?? 'Rapport',
      periodStart: data.periodStart ?? '',
      periodEnd: data.periodEnd ?? '',
      generatedAt: readDate((data as { generatedAt?: unknown }).generatedAt),
      healthScore: data.summary?.healthScore ?? 0,
      healthScoreDelta: data.summary?.healthScoreDelta ?? 0,
      alertsCount: data.summary?.alertsCount ?? 0,
      servicesCount: data.summary?.servicesCount ?? 0,
    };
  });
}

export async function fetchReportDetail(orgId: OrgId, reportId: string): Promise<Report | null> {
  const snapshot = await getDoc(typedDoc<Omit<Report, 'id'>>(reports(orgId), reportId));
  const data = snapshot.data();
  return data ? { ...data, id: snapshot.id } : null;
}

export async function generateReport(
  orgId: OrgId,
): Promise<{ success: boolean; reportId?: string }> {
  const call = httpsCallable<{ orgId: string }, { success: boolean; reportId?: string }>(
    functions,
    'generateReport',
  );
  const result = await callWithRetry(() => call({ orgId }), 'generateReport');
  return result.data;
}

/** Draws a new password (the previous one stops working) and returns it, once. */
export async function enableReportSharing(orgId: OrgId, reportId: string): Promise<string> {
  const call = httpsCallable<{ orgId: string; reportId: string }, { password: string }>(
    functions,
    'shareReport',
  );
  const result = await call({ orgId, reportId });
  return result.data.password;
}

/** Lower-case hexadecimal SHA-256 of the password's UTF-8 bytes. */
export async function sha256Hex(text: string): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text));
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
}

/** The report when the password is the current one; null for any refusal. */
export async function verifyReportPassword(
  orgId: string,
  reportId: string,
  password: string,
): Promise<PublicReport | null> {
  const call = httpsCallable<
    { orgId: string; reportId: string; passwordHash: string },
    { accepted: boolean; report?: PublicReport }
  >(functions, 'verifyReportPassword');
  const result = await call({ orgId, reportId, passwordHash: await sha256Hex(password) });
  return result.data.accepted && result.data.report ? result.data.report : null;
}

export async function deleteReport(orgId: OrgId, reportId: string): Promise<void> {
  await deleteDoc(typedDoc(reports(orgId), reportId));
}

export const shareLink = (origin: string, orgId: string, reportId: string) =>
  `${origin}/report?org=${encodeURIComponent(orgId)}&id=${encodeURIComponent(reportId)}`;
