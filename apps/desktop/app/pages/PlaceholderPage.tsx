interface PlaceholderPageProps {
  address: string;
}

// Stands in for a page whose screen is not built yet.
export function PlaceholderPage({ address }: PlaceholderPageProps) {
  return (
    <main className="placeholder-page">
      <h1>Quorvel</h1>
      <p>Cette page ({address}) n’est pas encore disponible.</p>
    </main>
  );
}
