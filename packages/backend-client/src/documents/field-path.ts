// Field paths: a list of map keys. Strings are split on "."; FieldPath keeps keys that contain dots.
import { BackendError } from '../internal/errors';

export class FieldPath {
  readonly segments: readonly string[];

  constructor(...segments: string[]) {
    if (segments.length === 0 || segments.some((segment) => !segment)) {
      throw new BackendError('invalid-argument', 'A field path needs non-empty keys');
    }
    this.segments = segments;
  }

  isEqual(other: FieldPath): boolean {
    return other.segments.join('\u0000') === this.segments.join('\u0000');
  }
}

/** The document id, usable in where, orderBy and cursors. */
export function documentId(): FieldPath {
  return new FieldPath('__name__');
}

export function fieldSegments(path: string | FieldPath): string[] {
  if (path instanceof FieldPath) return [...path.segments];
  const segments = path.split('.');
  if (path === '' || segments.includes('')) {
    throw new BackendError('invalid-argument', `Invalid field path "${path}"`);
  }
  return segments;
}
