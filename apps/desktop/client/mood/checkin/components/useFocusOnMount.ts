import { useEffect, useRef } from 'react';

/**
 * Moves keyboard focus to the element when it appears, so that after each step the focus is not
 * left on a button that has just gone away. The element needs tabIndex -1 unless it is focusable.
 */
export function useFocusOnMount<T extends HTMLElement>(enabled = true) {
  const ref = useRef<T>(null);
  useEffect(() => {
    if (enabled) ref.current?.focus();
  }, [enabled]);
  return ref;
}
