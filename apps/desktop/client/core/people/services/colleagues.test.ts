import { describe, expect, it } from 'vitest';

import { asUserId } from '../../backend/ids';
import type { MemberProfile } from '../types';
import { buildColleagues, daysLeft, nameInitials, type Invitation } from './colleagues';

const now = new Date('2025-03-20T12:00:00Z');
const DAY = 86_400_000;

const member = (
  id: string,
  displayName: string,
  email: string,
  isActive = true,
): MemberProfile => ({
  id: asUserId(id),
  displayName,
  email,
  isActive,
});

describe('buildColleagues', () => {
  const profiles = [
    member('u1', 'Zoé Martin', 'zoe@acme.fr'),
    member('u2', 'émile Durand', 'emile@acme.fr'),
    member('u3', 'Ancien Membre', 'old@acme.fr', false),
    member('u4', 'Adam Petit', 'adam@acme.fr'),
  ];
  const invitations: Invitation[] = [
    { id: 'i1', email: 'ZOE@acme.fr', firstName: 'Zoé', status: 'pending' },
    {
      id: 'i2',
      email: 'lou@acme.fr',
      firstName: 'Lou',
      lastName: 'Henry',
      status: 'pending',
      expiresAt: new Date(now.getTime() + 3 * DAY),
    },
    {
      id: 'i3',
      email: 'bob@acme.fr',
      firstName: 'Bob',
      status: 'pending',
      expiresAt: new Date(now.getTime() - DAY),
    },
    { id: 'i4', email: 'ana@acme.fr', firstName: 'Ana', status: 'expired' },
    { id: 'i5', email: 'rej@acme.fr', status: 'rejected' },
    { id: 'i6', email: 'acc@acme.fr', status: 'accepted' },
    { id: 'i7', firstName: 'Sans adresse', status: 'pending' },
    { id: 'i8', email: 'lou@acme.fr', firstName: 'Lou bis', status: 'pending' },
  ];

  it('lists active members, then invited, then expired, each by name in French order', () => {
    const list = buildColleagues(profiles, invitations, now);
    expect(list.map((c) => [c.id, c.status])).toEqual([
      ['u4', 'active'],
      ['u2', 'active'],
      ['u1', 'active'],
      ['i2', 'invited'],
      ['i4', 'expired'],
      ['i3', 'expired'],
    ]);
  });

  it('without invitations lists the active members only', () => {
    expect(buildColleagues(profiles, [], now).map((c) => c.id)).toEqual(['u4', 'u2', 'u1']);
  });
});

describe('nameInitials and daysLeft', () => {
  it.each([
    ['Léa Dubois', 'LD'],
    ['  jean  pierre  martin ', 'JP'],
    ['Cher', 'C'],
    ['', '?'],
  ])('%s → %s', (name, initials) => {
    expect(nameInitials(name)).toBe(initials);
  });

  it('counts whole days left, 0 once passed', () => {
    expect(daysLeft({ id: 'i', expiresAt: new Date(now.getTime() + 2.5 * DAY) }, now)).toBe(3);
    expect(daysLeft({ id: 'i', expiresAt: new Date(now.getTime() - DAY) }, now)).toBe(0);
    expect(daysLeft(undefined, now)).toBe(0);
  });
});
