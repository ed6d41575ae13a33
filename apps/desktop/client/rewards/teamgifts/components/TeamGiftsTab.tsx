// The dashboard's "Cagnottes" tab: the open pots in a row, then the sent ones.
import { format } from 'date-fns';
import { fr } from 'date-fns/locale';
import { ChevronDown } from 'lucide-react';
import { useState } from 'react';
import { Link, useNavigate } from 'react-router-dom';

import { useMyTeamGifts } from '../hooks/useMyTeamGifts';
import { headerGradient } from '../services/occasions';
import { daysLeft, progressPercent } from '../services/teamGiftModel';
import { OccasionIcon } from './OccasionIcon';

export function TeamGiftsTab() {
  const navigate = useNavigate();
  const { activeTeamGifts, completedTeamGifts, activeCount } = useMyTeamGifts();
  const [showSent, setShowSent] = useState(false);
  return (
    <div className="space-y-4">
      <div className="flex items-center justify-between">
        <h2 className="flex items-center gap-2 text-lg font-bold">
          Cagnottes
          {activeCount > 0 && (
            <span className="rounded-full bg-violet-600 px-2 py-0.5 text-xs text-white">
              {activeCount}
            </span>
          )}
        </h2>
        <Link
          to="/create-teamgift"
          className="rounded-xl px-4 py-2 text-sm font-semibold text-white"
          style={{ background: '#8B5CF6' }}
        >
          Créer une cagnotte
        </Link>
      </div>
      {activeTeamGifts.length === 0 ? (
        <div className="rounded-2xl border border-dashed border-border p-8 text-center">
          <p className="font-semibold">Aucune cagnotte en cours</p>
          <p className="text-sm text-muted-foreground">Créez une cagnotte pour un collègue !</p>
        </div>
      ) : (
        <div className="flex gap-4 overflow-x-auto pb-2">
          {activeTeamGifts.map((gift) => {
            const p = progressPercent(gift);
            return (
              <button
                key={gift.id}
                type="button"
                onClick={() => navigate(`/teamgift?id=${gift.id}`)}
                className="w-64 shrink-0 overflow-hidden rounded-2xl border border-border bg-card text-left text-card-foreground"
              >
                <span
                  className="block h-2"
                  style={{ background: headerGradient(gift.occasionType) }}
                />
                <span className="block space-y-2 p-4">
                  <OccasionIcon occasion={gift.occasionType} size={40} />
                  <span className="block font-bold">{gift.name}</span>
                  <span className="block text-sm text-muted-foreground">
                    Pour {gift.beneficiaryName}
                  </span>
                  <span className="block h-2 overflow-hidden rounded-full bg-muted">
                    <span
                      className="block h-full rounded-full"
                      style={{
                        width: `${p > 0 ? Math.max(8, p) : 0}%`,
                        background: headerGradient(gift.occasionType),
                      }}
                    />
                  </span>
                  <span className="flex justify-between text-sm">
                    <span className="font-bold">{gift.totalAmount} ɱ</span>
                    <span>
                      {gift.contributionCount}/{gift.targetCount}
                    </span>
                    <span>
                      {gift.status === 'sent' ? 'Envoyée' : `${daysLeft(gift.deadline)}j`}
                    </span>
                  </span>
                </span>
              </button>
            );
          })}
        </div>
      )}
      {completedTeamGifts.length > 0 && (
        <div>
          <button
            type="button"
            aria-expanded={showSent}
            onClick={() => setShowSent((s) => !s)}
            className="flex items-center gap-1 text-sm font-semibold"
          >
            <ChevronDown
              className={`size-4 transition ${showSent ? 'rotate-180' : ''}`}
              aria-hidden
            />
            Cagnottes envoyées ({completedTeamGifts.length})
          </button>
          {showSent && (
            <ul className="mt-2 space-y-2">
              {completedTeamGifts.slice(0, 10).map((gift) => (
                <li key={gift.id}>
                  <Link
                    to={`/teamgift?id=${gift.id}`}
                    className="flex items-center gap-3 rounded-xl border border-border p-3 text-sm hover:bg-accent"
                  >
                    <OccasionIcon occasion={gift.occasionType} size={28} radius="lg" />
                    <span className="min-w-0 flex-1">
                      <span className="block truncate font-medium">{gift.name}</span>
                      <span className="block truncate text-xs text-muted-foreground">
                        {gift.beneficiaryName}
                      </span>
                    </span>
                    <span className="font-bold">{gift.totalAmount} ɱ</span>
                    {gift.sentAt && (
                      <span className="text-xs text-muted-foreground">
                        {format(gift.sentAt, 'd MMM', { locale: fr })}
                      </span>
                    )}
                  </Link>
                </li>
              ))}
            </ul>
          )}
        </div>
      )}
    </div>
  );
}
