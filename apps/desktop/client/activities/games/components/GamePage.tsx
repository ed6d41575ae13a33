// The page /game?id=…: a game's card, its registration, the lobby's entry and its results.
import { ArrowLeft } from 'lucide-react';
import { useState } from 'react';
import { useNavigate, useSearchParams } from 'react-router-dom';

import { Avatar, initialsOf, useRequiredAuth } from '../../../core';
import {
  gameTheme,
  gameTitle,
  isLive,
  isQuiz,
  questionCountOf,
  timeUntil,
  type Game,
} from '../services/gameModel';
import {
  joinBlindTestGame,
  leaveBlindTestGame,
  openBlindTestLobby,
  registerForBlindTest,
  unregisterFromBlindTest,
} from '../services/gameService';
import { calculatePrizes, entryFeeOf } from '../services/prizes';
import { useGame, useMyPlayer, useNow, usePlayers, useRegistrations } from '../hooks/useGames';
import { GameDisc } from './GameDisc';
import { RankingTable, rankPlayers } from './Ranking';

const DAYS = ['dim.', 'lun.', 'mar.', 'mer.', 'jeu.', 'ven.', 'sam.'];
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

export function formatGameDate(date: Date): string {
  const time = `${String(date.getHours()).padStart(2, '0')}:${String(date.getMinutes()).padStart(2, '0')}`;
  return `${DAYS[date.getDay()]} ${date.getDate()} ${MONTHS[date.getMonth()]} · ${time}`;
}

function statusPill(game: Game) {
  if (isLive(game)) return 'En direct';
  if (game.status === 'cancelled') return 'Annulé';
  if (game.status === 'finished') return 'Terminé';
  return 'À venir';
}

function useAction() {
  const [busy, setBusy] = useState(false);
  const run = async (action: () => Promise<void>, label: string) => {
    setBusy(true);
    try {
      await action();
    } catch (error) {
      console.error(`[BlindTest] ${label} failed`, error);
      throw error;
    } finally {
      setBusy(false);
    }
  };
  return { busy, run };
}

function Results({ game, uid }: { game: Game; uid: string }) {
  const players = usePlayers(game.id, 200, true).data ?? [];
  const [open, setOpen] = useState(false);
  const me = rankPlayers(players).find((p) => p.id === uid);
  return (
    <div className="flex flex-col gap-3">
      <div
        className="flex items-center gap-3 rounded-2xl border border-border bg-card p-4"
        data-testid="winner-card"
      >
        <span className="text-3xl">🥇</span>
        <Avatar photoURL={game.winnerPhotoURL} initials={initialsOf(game.winnerName)} size={48} />
        <div className="flex-1">
          <p className="font-bold text-card-foreground">{game.winnerName}</p>
          <p className="text-sm text-muted-foreground">{game.playerCount} joueurs</p>
        </div>
        {me && (
          <div className="text-right">
            <p className="text-xs text-muted-foreground">Votre place</p>
            <p className="text-lg font-bold text-card-foreground">{me.rank}e</p>
          </div>
        )}
      </div>
      <div className="rounded-2xl border border-border bg-card">
        <button
          type="button"
          aria-expanded={open}
          onClick={() => setOpen((v) => !v)}
          className="w-full p-4 text-left text-sm font-semibold text-card-foreground"
        >
          Classement complet
        </button>
        {open && <RankingTable players={players} payouts={game.podiumPayouts} uid={uid} />}
      </div>
    </div>
  );
}

export function GamePage() {
  const [params] = useSearchParams();
  const id = params.get('id');
  const navigate = useNavigate();
  const { orgId, uid, user } = useRequiredAuth();
  const game = useGame(id).data;
  const registrations = useRegistrations(id).data ?? [];
  const live = game ? isLive(game) : false;
  const lobby = usePlayers(live ? id : null, 100, false).data ?? [];
  const myPlayer = useMyPlayer(id).data;
  const now = useNow();
  const { busy, run } = useAction();
  const [leaving, setLeaving] = useState<'closed' | 'open' | 'failed'>('closed');
  const back = () => (window.history.length > 1 ? navigate(-1) : navigate('/dashboard?tab=games'));

  if (!id) return <p className="p-8 text-center text-muted-foreground">Jeu introuvable</p>;
  if (!game) return <div className="h-64 animate-pulse rounded-2xl bg-muted" aria-busy="true" />;

  const quiz = isQuiz(game);
  const fee = entryFeeOf(game);
  const registered = registrations.some((r) => r.id === uid);
  const left = timeUntil(game.scheduledAt, now);
  const minimum = game.minPlayersForAutoStart ?? 6;
  const first = calculatePrizes(minimum, fee).first;
  const missing = minimum - registrations.length;
  const people = live
    ? lobby.map((p) => ({ id: p.id, name: p.displayName, photo: p.photoURL }))
    : registrations.map((r) => ({ id: r.id, name: r.odName, photo: r.odPhotoURL }));
  const organiser = user.role === 'admin' || user.role === 'manager' || user.isManager === true;
  const inLobby = myPlayer != null;

  return (
    <div className="mx-auto flex max-w-3xl flex-col gap-4">
      <button
        type="button"
        onClick={back}
        className="flex w-fit items-center gap-1 text-sm text-muted-foreground"
      >
        <ArrowLeft className="size-4" aria-hidden="true" /> Retour
      </button>
      <header
        className="flex items-center gap-4 rounded-2xl p-6 text-white"
        style={{
          background: quiz
            ? 'linear-gradient(135deg, #1E1B4B, #312E81)'
            : 'linear-gradient(135deg, #1C1917, #292524)',
        }}
      >
        <GameDisc quiz={quiz} live={live} size={64} />
        <div className="flex flex-col gap-1">
          <span className="w-fit rounded-full bg-white/20 px-2 py-0.5 text-xs font-semibold">
            {statusPill(game)}
          </span>
          <h1 className="text-2xl font-bold">{gameTitle(game)}</h1>
          <p className="text-white/80">{gameTheme(game)}</p>
          <div className="flex flex-wrap gap-2 text-xs">
            <span className="rounded-full bg-white/15 px-2 py-0.5">
              {quiz ? `${questionCountOf(game)} questions` : `${questionCountOf(game)} titres`}
            </span>
            {left && <span className="rounded-full bg-white/15 px-2 py-0.5">Dans {left}</span>}
            {game.scheduledAt && (
              <span className="rounded-full bg-white/15 px-2 py-0.5">
                {formatGameDate(game.scheduledAt)}
              </span>
            )}
            <span className="rounded-full bg-white/15 px-2 py-0.5">
              {game.registrationCount} inscrit{game.registrationCount > 1 ? 's' : ''}
            </span>
          </div>
        </div>
      </header>

      {game.status === 'cancelled' && (
        <div className="rounded-2xl border border-border bg-card p-4" role="status">
          <p className="font-semibold text-card-foreground">Partie annulée</p>
          <p className="text-sm text-muted-foreground">
            {game.autoStartCancelledReason === 'not_enough_players'
              ? `Pas assez de joueurs (${game.playerCount ?? 0}/${game.minPlayersForAutoStart ?? '?'}). Les mises ont été remboursées.`
              : 'Cette partie a été annulée.'}
          </p>
        </div>
      )}

      {game.status === 'finished' && <Results game={game} uid={uid} />}

      {game.status === 'scheduled' && (
        <>
          {left && game.scheduledAt && (
            <div className="rounded-2xl border border-border bg-card p-4 text-card-foreground">
              <p className="text-2xl font-bold">{left}</p>
              <p className="text-sm text-muted-foreground">{formatGameDate(game.scheduledAt)}</p>
            </div>
          )}
          <div
            className="rounded-2xl border border-border bg-card p-4 text-sm text-card-foreground"
            data-testid="prize-card"
          >
            <p className="font-semibold">
              Mise {fee} ɱ · Gain minimum {first} ɱ 🏆
            </p>
            <p className="text-muted-foreground">
              {minimum} joueurs min. requis
              {missing > 0 ? ` — encore ${missing} à trouver` : ' — objectif atteint !'}. Plus on
              est nombreux, plus les gains grimpent !
            </p>
          </div>
        </>
      )}

      {people.length > 0 && (
        <div className="rounded-2xl border border-border bg-card p-4">
          <h2 className="mb-2 text-sm font-semibold text-card-foreground">
            {live ? 'Dans le lobby' : 'Inscrits'} ({people.length})
          </h2>
          <ul className="flex flex-wrap gap-2">
            {people.map((p) => (
              <li
                key={p.id}
                className="flex items-center gap-2 rounded-full bg-muted px-2 py-1 text-sm"
              >
                <Avatar photoURL={p.photo} initials={initialsOf(p.name)} size={24} />
                {p.name}
              </li>
            ))}
          </ul>
        </div>
      )}

      {organiser && game.status === 'scheduled' && (
        <button
          type="button"
          disabled={busy}
          onClick={() =>
            void run(() => openBlindTestLobby(orgId, game.id), 'Open lobby').catch(() => {})
          }
          className="rounded-xl bg-primary px-4 py-3 font-semibold text-primary-foreground disabled:opacity-50"
        >
          Ouvrir le lobby
        </button>
      )}

      {live && (
        <div className="flex flex-col gap-2 rounded-2xl border border-border bg-card p-4 text-card-foreground">
          <p className="font-semibold">Mise : {fee} Veraz</p>
          <p className="text-sm text-muted-foreground">Débités en rejoignant la partie</p>
          <button
            type="button"
            disabled={busy}
            onClick={() =>
              void run(() => joinBlindTestGame(orgId, game.id), 'Join')
                .catch(() => {})
                .then(() => navigate(`/game/play?id=${game.id}`))
            }
            className="rounded-xl bg-primary px-4 py-3 font-semibold text-primary-foreground disabled:opacity-50"
          >
            {inLobby && game.status === 'lobby'
              ? 'Revenir au lobby'
              : game.status === 'lobby'
                ? `Rejoindre le lobby · ${fee} ɱ`
                : 'Rejoindre la partie'}
          </button>
          {game.status === 'lobby' && (
            <p className="text-sm text-muted-foreground">
              {lobby.length} joueur{lobby.length > 1 ? 's' : ''} dans le lobby
            </p>
          )}
          {game.status === 'lobby' && inLobby && (
            <button
              type="button"
              onClick={() => setLeaving('open')}
              className="text-sm text-red-500 underline"
            >
              Quitter le lobby (remboursé)
            </button>
          )}
        </div>
      )}

      {leaving !== 'closed' && (
        <div
          role="dialog"
          aria-modal="true"
          aria-labelledby="leave-title"
          className="fixed inset-0 z-50 flex items-center justify-center bg-black/50"
        >
          <div className="flex max-w-sm flex-col gap-3 rounded-2xl bg-card p-6 text-card-foreground">
            <h2 id="leave-title" className="font-bold">
              Quitter le lobby ?
            </h2>
            <p className="text-sm">
              {leaving === 'failed'
                ? 'Impossible de quitter le lobby. Réessayez.'
                : 'Votre mise de participation vous sera remboursée.'}
            </p>
            <div className="flex justify-end gap-2">
              <button
                type="button"
                onClick={() => setLeaving('closed')}
                className="px-3 py-2 text-sm"
              >
                Annuler
              </button>
              <button
                type="button"
                disabled={busy}
                onClick={() =>
                  void run(() => leaveBlindTestGame(orgId, game.id), 'Leave').then(
                    () => setLeaving('closed'),
                    () => setLeaving('failed'),
                  )
                }
                className="rounded-lg bg-red-500 px-3 py-2 text-sm font-semibold text-white"
              >
                Quitter et être remboursé
              </button>
            </div>
          </div>
        </div>
      )}

      {game.status === 'scheduled' && (
        <div className="flex flex-col gap-2 rounded-2xl border border-border bg-card p-4 text-card-foreground">
          {registered ? (
            <>
              <p className="font-semibold">Vous êtes inscrit</p>
              <p className="text-sm text-muted-foreground">
                {game.registrationCount} inscrit{game.registrationCount > 1 ? 's' : ''}
              </p>
              <button
                type="button"
                disabled={busy}
                onClick={() =>
                  void run(() => unregisterFromBlindTest(orgId, game.id), 'Unregister').catch(
                    () => {},
                  )
                }
                className="rounded-xl border border-border px-4 py-2 text-sm"
              >
                Se désinscrire
              </button>
            </>
          ) : (
            <button
              type="button"
              disabled={busy}
              onClick={() =>
                void run(() => registerForBlindTest(orgId, game.id), 'Register').catch(() => {})
              }
              className="rounded-xl bg-primary px-4 py-3 font-semibold text-primary-foreground disabled:opacity-50"
            >
              S'inscrire
            </button>
          )}
        </div>
      )}
    </div>
  );
}
