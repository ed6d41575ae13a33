import { Link } from 'react-router-dom';

/** A tab's section heading in small muted capitals, with an optional link on its right. */
export function SectionHeading({
  title,
  link,
}: {
  title: string;
  link?: { to: string; label: string };
}) {
  return (
    <div className="flex items-center justify-between gap-3">
      <h2 className="text-xs font-semibold uppercase tracking-wider text-muted-foreground">
        {title}
      </h2>
      {link && (
        <Link
          to={link.to}
          className="text-xs font-semibold text-indigo-300 hover:underline light:text-indigo-700"
        >
          {link.label}
        </Link>
      )}
    </div>
  );
}
