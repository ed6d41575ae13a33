/**
 * The drawn track and knob of an on/off switch. It follows a visually hidden
 * `<input type="checkbox" role="switch" className="peer sr-only">` placed just before it, which
 * carries the state, the focus and the label.
 */
export function SwitchTrack({ on, onColor }: { on: boolean; onColor?: string }) {
  return (
    <span
      aria-hidden="true"
      className={`relative h-6 w-11 shrink-0 rounded-full transition ${on && !onColor ? 'bg-primary' : 'bg-muted'} peer-focus-visible:ring-2 peer-focus-visible:ring-ring`}
      style={on && onColor ? { backgroundColor: onColor } : undefined}
    >
      <span
        className={`absolute top-0.5 size-5 rounded-full bg-white shadow transition ${on ? 'left-5' : 'left-0.5'}`}
      />
    </span>
  );
}
