import { describe, expect, it } from 'vitest';
import { allowedServiceIds, hasScopeDocument, type ScopeProfile } from './scope';
import type { Service } from '../org/serviceTree';
import cases from '../../../../../backend/tests/stats/allowed_scopes_cases.json';

interface Table {
  services: { id: string; parentId: string | null }[];
  cases: { name: string; profile: ScopeProfile; scopeIds: string[] | null; expected: string[] }[];
}

// The same table the backend's read rule for statistics is tested on, so both sides agree.
const table = cases as Table;

describe('allowed services, shared with the backend', () => {
  const services: Service[] = table.services.map((s) => ({ ...s, name: s.id }));
  it.each(table.cases)('$name', ({ profile, scopeIds, expected }) => {
    const scope = hasScopeDocument(profile) ? scopeIds : null;
    expect(allowedServiceIds(profile, services, scope)).toEqual(expected);
  });
});
