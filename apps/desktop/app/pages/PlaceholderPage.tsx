import { Construction } from 'lucide-react';

// Stands in for a page whose screen is not built yet.
export function PlaceholderPage({ title }: { title: string }) {
  return (
    <section className="flex min-h-[50vh] flex-col items-center justify-center gap-3 text-center">
      <Construction className="h-10 w-10 text-muted-foreground" aria-hidden />
      <h1 className="text-2xl font-bold">{title}</h1>
      <p className="max-w-md text-sm text-muted-foreground">
        Cette page n’est pas encore disponible.
      </p>
    </section>
  );
}
