import { useNavigate } from 'react-router-dom';

/** "Fermer": back to the dashboard. */
export function CloseButton() {
  const navigate = useNavigate();
  return (
    <button
      type="button"
      onClick={() => navigate('/dashboard')}
      className="w-full rounded-xl bg-primary px-4 py-3 font-semibold text-primary-foreground transition hover:opacity-90"
    >
      Fermer
    </button>
  );
}
