import { describe, expect, it } from 'vitest';

import { readFlashMood, type FlashMood } from './flashModel';
import { expandServices, findPendingPoll } from './pendingPoll';

const poll = (id: string, extra: Record<string, unknown> = {}): FlashMood =>
  readFlashMood(id, { createdBy: 'm1', status: 'active', questionType: 'yes_no', ...extra });

const services = [
  { id: 'sales', parentId: null },
  { id: 'north', parentId: 'sales' },
  { id: 'north-x', parentId: 'north' },
  { id: 'tech', parentId: null },
];

describe('pending flash mood', () => {
  it('expands a chosen service to every active service below it', () => {
    expect([...expandServices(['sales'], services)].sort()).toEqual(['north', 'north-x', 'sales']);
  });

  it.each<[string, FlashMood[], string[], string[], string | null]>([
    ['the newest poll not answered', [poll('p2'), poll('p1')], ['tech'], [], 'p2'],
    ['skips answered polls', [poll('p2'), poll('p1')], ['tech'], ['p2'], 'p1'],
    ['none when all are answered', [poll('p1')], ['tech'], ['p1'], null],
    ['never its own poll', [poll('p1', { createdBy: 'u1' })], ['tech'], [], null],
    [
      'a parent service reaches a member of a sub-service',
      [poll('p1', { audienceType: 'services', audienceServiceIds: ['sales'] })],
      ['north-x'],
      [],
      'p1',
    ],
    [
      'another branch is not asked',
      [poll('p1', { audienceType: 'services', audienceServiceIds: ['sales'] })],
      ['tech'],
      [],
      null,
    ],
  ])('%s', async (_name, polls, serviceIds, answered, expected) => {
    const pending = await findPendingPoll(polls, 'u1', serviceIds, services, async (id) =>
      answered.includes(id),
    );
    expect(pending?.id ?? null).toBe(expected);
  });

  it('does not reach a member whose only service is the primary one', async () => {
    const p = poll('p1', { audienceType: 'services', audienceServiceIds: ['sales'] });
    // serviceIds empty: the primaryServiceId alone does not count.
    expect(await findPendingPoll([p], 'u1', [], services, async () => false)).toBeNull();
  });
});
