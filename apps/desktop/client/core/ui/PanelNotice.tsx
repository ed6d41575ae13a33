/** A side panel's title and a short note, for a panel whose feature has nothing to show yet. */
export function PanelNotice({ title, text }: { title: string; text: string }) {
  return (
    <div className="p-5">
      <h2 className="mb-2 text-sm font-semibold">{title}</h2>
      <p className="text-xs leading-relaxed text-muted-foreground">{text}</p>
    </div>
  );
}
