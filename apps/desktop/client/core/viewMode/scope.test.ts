import { describe, expect, it } from 'vitest';

import type { Service } from '../org/serviceTree';
import {
  allowedServiceIds,
  canAccessManagerMode,
  defaultServiceId,
  type ScopeProfile,
} from './scope';

const services: Service[] = [
  { id: 'tech', name: 'Technique', parentId: null },
  { id: 'web', name: 'Web', parentId: 'tech' },
  { id: 'data', name: 'Data', parentId: 'tech' },
  { id: 'front', name: 'Front', parentId: 'web' },
  { id: 'sales', name: 'Ventes', parentId: null },
];
const all = ['tech', 'web', 'data', 'front', 'sales'];

describe('scope rule', () => {
  it.each<[string, ScopeProfile, string[] | null, boolean, string[], string | null]>([
    [
      'administrator: every active service',
      { role: 'admin', primaryServiceId: 'web' },
      null,
      true,
      all,
      null,
    ],
    ['administrator ignores a scope', { role: 'admin' }, ['sales'], true, all, null],
    [
      'manager with a valid scope',
      { role: 'manager', primaryServiceId: 'sales' },
      ['web', 'sales'],
      true,
      ['web', 'sales'],
      'sales',
    ],
    [
      'scope without the own service: first allowed',
      { role: 'manager', primaryServiceId: 'tech' },
      ['data', 'front'],
      true,
      ['data', 'front'],
      'data',
    ],
    [
      'empty scope falls back to the own service',
      { role: 'manager', primaryServiceId: 'tech' },
      [],
      true,
      ['tech', 'web', 'data', 'front'],
      'tech',
    ],
    [
      'no scope document: own service and descendants',
      { role: 'manager', primaryServiceId: 'web' },
      null,
      true,
      ['web', 'front'],
      'web',
    ],
    [
      'isManager with another role: own subtree',
      { role: 'member', isManager: true, primaryServiceId: 'tech' },
      null,
      true,
      ['tech', 'web', 'data', 'front'],
      'tech',
    ],
    [
      'manager without scope or own service: everything',
      { role: 'manager' },
      null,
      true,
      all,
      'tech',
    ],
    ['isManager without own service: everything', { isManager: true }, null, true, all, 'tech'],
    [
      'ordinary member: nothing',
      { role: 'member', primaryServiceId: 'web' },
      null,
      false,
      [],
      'web',
    ],
    ['no role at all: nothing', {}, null, false, [], null],
  ])('%s', (_name, profile, scope, canAccess, allowed, defaultId) => {
    const ids = allowedServiceIds(profile, services, scope);
    expect(canAccessManagerMode(profile)).toBe(canAccess);
    expect(ids).toEqual(allowed);
    expect(defaultServiceId(profile, ids)).toBe(defaultId);
  });
});
