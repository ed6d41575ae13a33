// /teamgift: the list of the member's cagnottes, or with ?id= one cagnotte's detail.
import { Plus } from 'lucide-react';
import { useState } from 'react';
import { Link, useNavigate, useSearchParams } from 'react-router-dom';

import { useMyTeamGifts } from '../hooks/useMyTeamGifts';
import { TeamGiftCard } from './TeamGiftCard';
import { TeamGiftDetail } from './TeamGiftDetail';

export function TeamGiftsPage() {
  const [params] = useSearchParams();
  const id = params.get('id');
  return id ? <TeamGiftDetail id={id} /> : <TeamGiftList />;
}

function TeamGiftList() {
  const navigate = useNavigate();
  const { activeTeamGifts, completedTeamGifts, isLoading } = useMyTeamGifts();
  const [tab, setTab] = useState<'active' | 'done'>('active');
  const shown = tab === 'active' ? activeTeamGifts : completedTeamGifts;
  return (
    <div className="mx-auto max-w-4xl space-y-6 p-6">
      <div className="flex items-center justify-between gap-3">
        <h1 className="text-2xl font-bold">Cagnottes</h1>
        <Link
          to="/create-teamgift"
          className="inline-flex items-center gap-2 rounded-xl bg-indigo-600 px-4 py-2 text-sm font-semibold text-white"
        >
          <Plus className="size-4" aria-hidden />
          Créer une cagnotte
        </Link>
      </div>
      <div className="grid grid-cols-2 gap-3">
        <Count label="En cours" value={activeTeamGifts.length} />
        <Count label="Terminées" value={completedTeamGifts.length} />
      </div>
      <div role="tablist" aria-label="Cagnottes" className="flex gap-2 border-b border-border">
        {(['active', 'done'] as const).map((key) => (
          <button
            key={key}
            type="button"
            role="tab"
            aria-selected={tab === key}
            onClick={() => setTab(key)}
            className={`-mb-px border-b-2 px-4 py-2 text-sm font-semibold ${tab === key ? 'border-primary text-foreground' : 'border-transparent text-muted-foreground'}`}
          >
            {key === 'active' ? 'En cours' : 'Terminées'}
          </button>
        ))}
      </div>
      {isLoading ? (
        <div className="grid gap-4 md:grid-cols-2">
          {[0, 1].map((i) => (
            <div key={i} className="h-44 animate-pulse rounded-2xl bg-surface" />
          ))}
        </div>
      ) : shown.length === 0 ? (
        <div className="rounded-2xl border border-dashed border-border p-10 text-center">
          <p className="font-semibold">
            {tab === 'active' ? 'Aucune cagnotte en cours' : 'Aucune cagnotte terminée'}
          </p>
          {tab === 'active' && (
            <Link
              to="/create-teamgift"
              className="mt-2 inline-block text-sm font-medium text-primary hover:underline"
            >
              Créer une cagnotte pour un collègue
            </Link>
          )}
        </div>
      ) : (
        <div className="grid gap-4 md:grid-cols-2">
          {shown.map((gift) => (
            <TeamGiftCard
              key={gift.id}
              gift={gift}
              onOpen={() => navigate(`/teamgift?id=${gift.id}`)}
            />
          ))}
        </div>
      )}
    </div>
  );
}

function Count({ label, value }: { label: string; value: number }) {
  return (
    <div className="rounded-2xl border border-border bg-card p-4 text-card-foreground">
      <p className="text-2xl font-bold">{value}</p>
      <p className="text-sm text-muted-foreground">{label}</p>
    </div>
  );
}
