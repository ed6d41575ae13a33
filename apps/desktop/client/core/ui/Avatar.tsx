/** The initials shown when a member has no picture: two characters in capitals, else "?". */
export function initialsOf(...names: (string | null | undefined)[]): string {
  const name = names.find((n) => n && n.trim() !== '');
  return name ? name.trim().slice(0, 2).toUpperCase() : '?';
}

export function Avatar({
  photoURL,
  initials,
  size,
  className = '',
}: {
  photoURL?: string | null;
  initials: string;
  size: number;
  className?: string;
}) {
  const style = { width: size, height: size, fontSize: Math.max(9, Math.round(size * 0.36)) };
  if (photoURL) {
    return (
      <img
        src={photoURL}
        alt=""
        style={style}
        className={`shrink-0 rounded-full object-cover ${className}`}
      />
    );
  }
  return (
    <span
      style={style}
      className={`flex shrink-0 items-center justify-center rounded-full bg-gradient-to-br from-violet-500 to-indigo-500 font-semibold text-white ${className}`}
    >
      {initials}
    </span>
  );
}
