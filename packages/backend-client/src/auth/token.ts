// Reading the claims of a signed ID token (the signature is checked by the server, not here).

export interface IdTokenResult {
  readonly token: string;
  readonly claims: Record<string, unknown>;
  /** ISO 8601 times taken from the exp, iat and auth_time claims. */
  readonly expirationTime: string;
  readonly issuedAtTime: string;
  readonly authTime: string;
  readonly signInProvider: string | null;
}

export function decodeClaims(token: string): Record<string, unknown> {
  const payload = token.split('.')[1];
  if (!payload) return {};
  try {
    const base64 = payload.replace(/-/g, '+').replace(/_/g, '/');
    const binary = atob(base64.padEnd(base64.length + ((4 - (base64.length % 4)) % 4), '='));
    const bytes = Uint8Array.from(binary, (char) => char.charCodeAt(0));
    return JSON.parse(new TextDecoder().decode(bytes)) as Record<string, unknown>;
  } catch {
    return {};
  }
}

export function tokenResult(token: string): IdTokenResult {
  const claims = decodeClaims(token);
  const date = (seconds: unknown) =>
    typeof seconds === 'number' ? new Date(seconds * 1000).toISOString() : '';
  return {
    token,
    claims,
    expirationTime: date(claims.exp),
    issuedAtTime: date(claims.iat),
    authTime: date(claims.auth_time ?? claims.iat),
    signInProvider: 'password',
  };
}
