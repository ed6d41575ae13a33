import { SIDEBAR_WIDTH } from './wallWidth';

/** The 4 px strip between the wall panel and the main column, with a wider invisible grip. */
export function WallDivider({
  wallWidth,
  dragging,
  onMouseDown,
}: {
  wallWidth: number;
  dragging: boolean;
  onMouseDown: (event: React.MouseEvent) => void;
}) {
  return (
    <div
      role="separator"
      aria-orientation="vertical"
      aria-label="Redimensionner le mur"
      aria-valuenow={wallWidth}
      data-testid="wall-divider"
      onMouseDown={onMouseDown}
      style={{ left: SIDEBAR_WIDTH + wallWidth }}
      className="group fixed inset-y-0 z-30 w-1 cursor-col-resize"
    >
      <span aria-hidden className="absolute inset-y-0 -left-1.5 -right-1.5" />
      <span
        aria-hidden
        className={`absolute inset-0 transition-colors ${dragging ? 'bg-primary/60' : 'bg-transparent group-hover:bg-primary/40'}`}
      />
    </div>
  );
}
