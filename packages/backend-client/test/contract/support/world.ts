// The members the contract tests act as, and the documents the access rules let them write.
import type { AppInternals } from '../../../src/app/app';
import { Timestamp } from '../../../src/index';
import { newClient, type Client } from './clients';
import type { TestServer } from './server';

export const ORG = 'org-test';

/**
 * A client acting as `uid` of ORG with an ID token minted by the server's admin command.
 * The token is handed straight to the app: accounts and sessions have their own tests.
 */
export async function memberClient(server: TestServer, uid: string): Promise<Client> {
  const token = await server.admin('mint-token', '--uid', uid, '--org', ORG);
  const client = newClient(server);
  (client.app as AppInternals).getToken = async () => token;
  return client;
}

/** ISO 8601 week of a date (UTC): year, week number, key "2025-W07" and its Monday. */
export function isoWeek(date = new Date()) {
  const day = Date.UTC(date.getUTCFullYear(), date.getUTCMonth(), date.getUTCDate());
  const weekday = (new Date(day).getUTCDay() + 6) % 7; // Monday 0
  const monday = day - weekday * 86_400_000;
  const thursday = new Date(monday + 3 * 86_400_000);
  const year = thursday.getUTCFullYear();
  const week = Math.floor((thursday.getTime() - Date.UTC(year, 0, 1)) / (7 * 86_400_000)) + 1;
  return { year, week, key: `${year}-W${String(week).padStart(2, '0')}`, monday };
}

/** A valid "working" check-in of `uid` for the current week (without its server timestamp). */
export function checkinData(uid: string, answers = [4, 3, 5, 4, 2]) {
  const week = isoWeek();
  const [charge, collaboration, management, engagement, clarteAutonomie] = answers;
  return {
    id: `${uid}_${week.key}`,
    orgId: ORG,
    userId: uid,
    weekKey: week.key,
    year: week.year,
    week: week.week,
    weekStart: Timestamp.fromMillis(week.monday),
    status: 'working',
    version: 1,
    answers: { charge, collaboration, management, engagement, clarteAutonomie },
    score: answers.reduce((sum, n) => sum + n, 0) / answers.length,
  };
}

export function checkinPath(uid: string): string {
  return `orgs/${ORG}/checkins/${uid}_${isoWeek().key}`;
}
