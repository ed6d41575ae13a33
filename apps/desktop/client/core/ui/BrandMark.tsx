/** The product's mark: a rounded tile with a stylised Q. */
export function BrandMark({ className = '' }: { className?: string }) {
  return (
    <svg viewBox="0 0 64 64" className={className} role="img" aria-label="Quorvel">
      <defs>
        <linearGradient id="brand-mark-fill" x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stopColor="#8b5cf6" />
          <stop offset="1" stopColor="#6366f1" />
        </linearGradient>
      </defs>
      <rect width="64" height="64" rx="16" fill="url(#brand-mark-fill)" />
      <circle cx="31" cy="30" r="14" fill="none" stroke="#fff" strokeWidth="6" />
      <path d="M38 37l9 9" stroke="#fff" strokeWidth="6" strokeLinecap="round" />
    </svg>
  );
}
