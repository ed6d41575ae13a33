export function NotFoundPage() {
  return (
    <main className="not-found-page">
      <h1>404</h1>
      <h2>This page could not be found.</h2>
    </main>
  );
}
