import { describe, expect, it } from 'vitest';

import { feedItems, mentionBadge, mentionsMember, unseenCount } from './feed';
import { readWallPost } from './wallModel';
import { cardAge, commentAge, daySeparator } from './wallTime';

const post = (id: string, fields: Record<string, unknown>) => readWallPost(id, fields);

describe('feedItems', () => {
  it('keeps posts meant for the member, newest first, unstamped ones last', () => {
    const items = feedItems(
      [
        post('old', { createdAt: new Date(1_000) }),
        post('pending', {}),
        post('new', { createdAt: new Date(5_000) }),
        post('others', { createdAt: new Date(9_000), visibleToUids: ['u2'] }),
        post('mine', { createdAt: new Date(3_000), visibleToUids: ['u1', 'u2'] }),
      ],
      'u1',
    );
    expect(items.map((item) => item.data.id)).toEqual(['new', 'mine', 'old', 'pending']);
  });
});

describe('mentionsMember', () => {
  const parents = new Set(['p9']);
  it.each([
    ['a mention notification names the item', 'p9', 'Bonjour', true],
    ['the name with underscores', 'p1', 'Bravo @Léa_Dubois !', true],
    ['the name with its space', 'p1', 'Bravo @Léa Dubois', true],
    ['another member', 'p1', 'Bravo @Léa_Martin', false],
    ['the name without @', 'p1', 'Léa Dubois', false],
  ])('%s', (_case, id, content, expected) => {
    const item = { itemType: 'post' as const, data: post(id, { content }) };
    expect(mentionsMember(item, 'Léa Dubois', parents)).toBe(expected);
  });
});

describe('counts', () => {
  it('counts unseen comments from the read marks', () => {
    expect(unseenCount({ p1: 3 }, 'p1', 5)).toBe(2);
    expect(unseenCount({}, 'p1', 2)).toBe(2);
    expect(unseenCount({ p1: 7 }, 'p1', 5)).toBe(0);
  });
  it('caps the mention badge', () => {
    expect(mentionBadge(9)).toBe('9');
    expect(mentionBadge(10)).toBe('9+');
  });
});

describe('wall time', () => {
  const now = new Date(2026, 2, 10, 12, 0, 0);
  it.each([
    [new Date(2026, 2, 10, 11, 59, 30), "A l'instant"],
    [new Date(2026, 2, 10, 11, 15), '45min'],
    [new Date(2026, 2, 10, 2, 0), '10h'],
    [new Date(2026, 2, 7, 12, 0), '3j'],
    [new Date(2026, 1, 20, 12, 0), '20 févr.'],
  ])('card age of %s is %s', (at, expected) => {
    expect(cardAge(at, now)).toBe(expected);
  });
  it('counts thread hours past a day', () => {
    expect(commentAge(new Date(2026, 2, 8, 12, 0), now)).toBe('48h');
  });
  it('names days', () => {
    expect(daySeparator(new Date(2026, 2, 10, 8), now)).toBe("Aujourd'hui");
    expect(daySeparator(new Date(2026, 2, 9, 23), now)).toBe('Hier');
    expect(daySeparator(new Date(2026, 2, 2, 9), now)).toBe('Lundi 2 mars');
  });
});
