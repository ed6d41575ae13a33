// The dashboard's "Jeux" tab: the upcoming games as cards, then the finished ones.
import { ChevronDown, Gamepad2, Music, Lightbulb, Trophy } from 'lucide-react';
import { useState } from 'react';
import { useNavigate } from 'react-router-dom';

import { Avatar, initialsOf, useRequiredAuth } from '../../../core';
import {
  gameTheme,
  gameTitle,
  isLive,
  isQuiz,
  questionCountOf,
  recurrenceOf,
  timeUntil,
  visibleUpcomingGames,
  type Game,
} from '../services/gameModel';
import {
  useFinishedGames,
  useNow,
  usePlayers,
  useRegistrations,
  useUpcomingGames,
} from '../hooks/useGames';
import { GameDisc } from './GameDisc';

const MONTHS = [
  'janv.',
  'févr.',
  'mars',
  'avr.',
  'mai',
  'juin',
  'juil.',
  'août',
  'sept.',
  'oct.',
  'nov.',
  'déc.',
];

function GameCard({ game, now }: { game: Game; now: Date }) {
  const { uid } = useRequiredAuth();
  const navigate = useNavigate();
  const live = isLive(game);
  const registrationState = useRegistrations(game.id);
  const registrations = registrationState.data ?? [];
  // Until the registrations arrive, the card cannot tell "Inscrit" from "S'inscrire".
  const registrationKnown =
    registrationState.data !== undefined || registrationState.error !== null;
  const lobby = usePlayers(live ? game.id : null, 100, false).data ?? [];
  const people = live
    ? lobby.map((p) => ({ id: p.id, name: p.displayName, photo: p.photoURL }))
    : registrations.map((r) => ({ id: r.id, name: r.odName, photo: r.odPhotoURL }));
  const count = live ? lobby.length : game.registrationCount || registrations.length;
  const registered = registrations.some((r) => r.id === uid);
  const quiz = isQuiz(game);
  const recurrence = recurrenceOf(game);
  return (
    <button
      type="button"
      data-testid="game-card"
      onClick={() => navigate(`/game?id=${game.id}`)}
      className="relative flex w-72 shrink-0 flex-col gap-2 overflow-hidden rounded-2xl p-4 text-left text-white"
      style={{
        background: quiz
          ? 'linear-gradient(135deg, #1E1B4B, #312E81)'
          : 'linear-gradient(135deg, #1C1917, #292524)',
      }}
    >
      <span className="absolute right-3 top-3">
        <GameDisc quiz={quiz} live={live} size={40} />
      </span>
      <span
        className={`w-fit rounded-full px-2 py-0.5 text-xs font-semibold ${live ? 'bg-red-500' : 'bg-white/20'}`}
      >
        {live ? 'En direct' : 'À venir'}
      </span>
      <span className="text-lg font-bold">{gameTitle(game)}</span>
      <span className="text-sm text-white/80">{gameTheme(game)}</span>
      <span className="text-xs text-white/70">
        {quiz ? `${questionCountOf(game)} questions` : `${questionCountOf(game)} titres`}
        {timeUntil(game.scheduledAt, now) && ` · ${timeUntil(game.scheduledAt, now)}`}
      </span>
      {recurrence && <span className="text-xs text-white/70">↻ {recurrence}</span>}
      <span className="mt-1 flex items-center justify-between">
        <span className="flex items-center -space-x-2">
          {people.slice(0, 4).map((p) => (
            <Avatar
              key={p.id}
              photoURL={p.photo}
              initials={initialsOf(p.name)}
              size={24}
              className="ring-2 ring-black/40"
            />
          ))}
          {count > 4 && <span className="pl-3 text-xs">+{count - 4}</span>}
        </span>
        <span
          className={`rounded-full bg-white px-3 py-1 text-xs font-semibold text-black ${registrationKnown ? '' : 'invisible'}`}
          aria-hidden={!registrationKnown}
        >
          {registered ? 'Inscrit' : live ? 'Rejoindre' : "S'inscrire"}
        </span>
      </span>
    </button>
  );
}

export function GamesTab() {
  const { user } = useRequiredAuth();
  const now = useNow(30_000);
  const upcoming = useUpcomingGames();
  const finished = useFinishedGames(10);
  const [showFinished, setShowFinished] = useState(false);
  const games = visibleUpcomingGames(upcoming.data ?? [], user.role === 'admin', now);
  const past = finished.data ?? [];
  return (
    <section className="flex flex-col gap-4" aria-labelledby="games-heading">
      <h2 id="games-heading" className="flex items-center gap-2 text-lg font-bold text-foreground">
        Jeux
        {games.length > 0 && (
          <span className="rounded-full bg-primary px-2 text-xs text-primary-foreground">
            {games.length}
          </span>
        )}
      </h2>
      {games.length === 0 ? (
        <div className="flex flex-col items-center gap-2 rounded-2xl border border-border bg-card p-10 text-center">
          <Gamepad2 className="size-10 text-muted-foreground" aria-hidden="true" />
          <p className="font-semibold text-card-foreground">Aucun jeu programmé</p>
          <p className="text-sm text-muted-foreground">Les prochains jeux apparaîtront ici</p>
        </div>
      ) : (
        <div className="flex gap-3 overflow-x-auto pb-2">
          {games.map((game) => (
            <GameCard key={game.id} game={game} now={now} />
          ))}
        </div>
      )}
      {past.length > 0 && (
        <div className="rounded-2xl border border-border bg-card">
          <button
            type="button"
            aria-expanded={showFinished}
            onClick={() => setShowFinished((v) => !v)}
            className="flex w-full items-center justify-between p-4 text-sm font-semibold text-card-foreground"
          >
            Parties terminées ({past.length})
            <ChevronDown
              className={`size-4 transition ${showFinished ? 'rotate-180' : ''}`}
              aria-hidden="true"
            />
          </button>
          {showFinished && (
            <ul className="divide-y divide-border">
              {past.map((game) => {
                const day = game.endedAt ?? game.scheduledAt;
                return (
                  <li key={game.id}>
                    <a
                      href={`/game?id=${game.id}`}
                      className="flex items-center gap-3 p-3 text-sm text-card-foreground"
                    >
                      {isQuiz(game) ? (
                        <Lightbulb className="size-4" aria-hidden="true" />
                      ) : (
                        <Music className="size-4" aria-hidden="true" />
                      )}
                      <span className="flex-1">
                        {gameTitle(game)} — {gameTheme(game)}
                      </span>
                      {day && (
                        <span className="text-muted-foreground">
                          {day.getDate()} {MONTHS[day.getMonth()]}
                        </span>
                      )}
                      {game.winnerName && (
                        <span className="flex items-center gap-1">
                          <Trophy className="size-4 text-amber-500" aria-hidden="true" />
                          {game.winnerName}
                        </span>
                      )}
                      <span className="text-muted-foreground">{game.playerCount}</span>
                    </a>
                  </li>
                );
              })}
            </ul>
          )}
        </div>
      )}
    </section>
  );
}
