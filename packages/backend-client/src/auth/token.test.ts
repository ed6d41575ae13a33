import { describe, expect, it } from 'vitest';
import { decodeClaims, tokenResult } from './token';

const encode = (value: object) => Buffer.from(JSON.stringify(value)).toString('base64url');
const jwt = (payload: object) => `${encode({ alg: 'EdDSA' })}.${encode(payload)}.c2ln`;

describe('ID token claims', () => {
  it('decodes the payload, Unicode included, and gives ISO times', () => {
    const token = jwt({
      uid: 'u1',
      orgId: 'acmé',
      iat: 1739750400,
      exp: 1739754000,
      auth_time: 1739700000,
    });
    const result = tokenResult(token);
    expect(result.claims).toMatchObject({ uid: 'u1', orgId: 'acmé' });
    expect(result.issuedAtTime).toBe('2025-02-17T00:00:00.000Z');
    expect(result.expirationTime).toBe('2025-02-17T01:00:00.000Z');
    expect(result.authTime).toBe('2025-02-16T10:00:00.000Z');
    expect(result.signInProvider).toBe('password');
  });

  it.each(['', 'garbage', 'a.!!!.c'])('reads no claims from %j', (token) => {
    expect(decodeClaims(token)).toEqual({});
  });
});
