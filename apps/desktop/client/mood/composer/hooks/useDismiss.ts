import { useEffect, type RefObject } from 'react';

/**
 * Closes a popover on Escape or on a press outside it; a press on its anchor (the button that
 * opened it) is left to that button, which toggles it.
 */
export function useDismiss(
  popover: RefObject<HTMLElement | null>,
  anchor: HTMLElement | null | undefined,
  onClose: () => void,
): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    const onPress = (event: PointerEvent) => {
      const target = event.target as Node | null;
      if (
        popover.current &&
        target &&
        !popover.current.contains(target) &&
        !anchor?.contains(target)
      ) {
        onClose();
      }
    };
    document.addEventListener('keydown', onKey);
    document.addEventListener('pointerdown', onPress);
    return () => {
      document.removeEventListener('keydown', onKey);
      document.removeEventListener('pointerdown', onPress);
    };
  }, [popover, anchor, onClose]);
}
