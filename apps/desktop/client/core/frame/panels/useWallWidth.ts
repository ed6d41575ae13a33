import { useCallback, useEffect, useRef, useState } from 'react';

import { clampWallWidth, WALL_WIDTH_INITIAL } from './wallWidth';

/**
 * The wall panel's width and the divider's drag handling. The width lives only as long as the
 * frame: each start opens at 340 px.
 */
export function useWallWidth() {
  const [width, setWidth] = useState(WALL_WIDTH_INITIAL);
  const [dragging, setDragging] = useState(false);
  const drag = useRef<{ startWidth: number; startX: number | null } | null>(null);

  const onDividerMouseDown = useCallback(
    (event: React.MouseEvent) => {
      event.preventDefault();
      drag.current = { startWidth: width, startX: null };
      setDragging(true);
    },
    [width],
  );

  useEffect(() => {
    if (!dragging) return undefined;
    const onMove = (event: MouseEvent) => {
      const current = drag.current;
      if (!current) return;
      // The first move only records where the pointer is.
      if (current.startX === null) {
        current.startX = event.clientX;
        return;
      }
      setWidth(
        clampWallWidth(current.startWidth, event.clientX - current.startX, window.innerWidth),
      );
    };
    const onUp = () => {
      drag.current = null;
      setDragging(false);
    };
    const body = document.body.style;
    const previous = { cursor: body.cursor, userSelect: body.userSelect };
    body.cursor = 'col-resize';
    body.userSelect = 'none';
    window.addEventListener('mousemove', onMove);
    window.addEventListener('mouseup', onUp);
    return () => {
      body.cursor = previous.cursor;
      body.userSelect = previous.userSelect;
      window.removeEventListener('mousemove', onMove);
      window.removeEventListener('mouseup', onUp);
    };
  }, [dragging]);

  return { width, dragging, onDividerMouseDown };
}
