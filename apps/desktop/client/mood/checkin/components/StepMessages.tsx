/** The last submission error, announced to assistive technologies. */
export function SubmitError({ message }: { message: string | null }) {
  if (!message) return null;
  return (
    <p role="alert" className="rounded-lg bg-destructive/10 px-4 py-3 text-sm text-destructive">
      {message}
    </p>
  );
}

export function HonestyLine() {
  return <p className="text-sm text-muted-foreground">Votre honnêteté est précieuse ✨</p>;
}

export function StepHint({ children }: { children: string }) {
  return <p className="text-center text-xs text-muted-foreground">{children}</p>;
}
