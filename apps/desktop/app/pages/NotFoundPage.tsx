import { useEffect } from 'react';

export function NotFoundPage() {
  useEffect(() => {
    const previous = document.title;
    document.title = '404: This page could not be found.';
    return () => {
      document.title = previous;
    };
  }, []);
  return (
    <main className="flex min-h-screen items-center justify-center gap-5 bg-background text-foreground">
      <h1 className="border-r border-border pr-5 text-2xl font-medium">404</h1>
      <h2 className="text-sm">This page could not be found.</h2>
    </main>
  );
}
