// The page /game/play?id=…: the lobby, the synchronised questions on the screen's own phase
// clock, the answers, the reveal, sudden death and the results.
import { X } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useNavigate, useSearchParams } from 'react-router-dom';

import { Avatar, initialsOf, useRequiredAuth } from '../../../core';
import { useBlindTestAudio } from '../hooks/useBlindTestAudio';
import {
  useGame,
  useMyPlayer,
  useMyResponses,
  useNow,
  usePlayers,
  useTrackQuestions,
} from '../hooks/useGames';
import {
  gameTheme,
  isQuiz,
  questionCountOf,
  questionDurationOf,
  type Game,
} from '../services/gameModel';
import {
  addReaction,
  leaveBlindTestGame,
  markPlayerLeftGame,
  startBlindTestGame,
  submitAnswerDirect,
  subscribeToReactions,
  type AnswerError,
  type Reaction,
} from '../services/gameService';
import { enterState, nextState, REVEAL_SECONDS, type ClockState } from '../services/phaseClock';
import { calculatePrizes, entryFeeOf } from '../services/prizes';
import { drawPhrase, REACTION_EMOJIS } from '../services/reactionPhrases';
import { RankingTable, rankPlayers } from './Ranking';

const ERRORS: Record<AnswerError, string> = {
  already_answered: '',
  too_late: 'Reponse rejetee (temps ecoule)',
  network_error: 'Probleme reseau',
  unknown: 'Erreur de synchronisation',
};
const LETTERS = ['A', 'B', 'C', 'D'];

interface StageQuestion {
  index: number;
  prompt: string;
  options: string[];
  correct?: number;
}

function clockText(ms: number): string {
  const seconds = Math.max(0, Math.ceil(ms / 1000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

function Lobby({ game, players, now }: { game: Game; players: number; now: Date }) {
  const { orgId, uid, user } = useRequiredAuth();
  const minimum = game.minPlayersForAutoStart ?? 6;
  const fee = entryFeeOf(game);
  const n = Math.max(game.playerCount, players);
  const prizes = calculatePrizes(Math.max(n, minimum), fee);
  const scale = calculatePrizes(Math.max(2 * n, 2 * minimum), fee).first || 1;
  const until = (game.scheduledAt?.getTime() ?? 0) - now.getTime();
  const [bursts, setBursts] = useState<Reaction[]>([]);
  const since = useRef(0);
  const last = useRef(0);
  const recent = useRef<string[]>([]);
  useEffect(() => {
    // Only reactions sent from now on burst on this screen.
    since.current = Date.now();
    return subscribeToReactions(
      orgId,
      game.id,
      (reactions) =>
        setBursts(
          reactions
            .filter((r) => r.createdAt && r.createdAt.getTime() >= since.current)
            .filter((r) => Date.now() - (r.createdAt?.getTime() ?? 0) < 5000)
            .slice(0, 41),
        ),
      () => {},
    );
  }, [orgId, game.id]);
  // At most one reaction every 400 ms; the click's own time needs no clock read.
  const send = (emoji: string, at: number) => {
    if (last.current !== 0 && at - last.current < 400) return;
    last.current = at;
    const phrase = drawPhrase(emoji, recent.current);
    recent.current = [...recent.current, phrase].slice(-8);
    void addReaction(orgId, game.id, uid, user.displayName ?? '', emoji, phrase).catch(() => {});
  };
  return (
    <div className="flex flex-col items-center gap-4 text-white" data-testid="lobby-stage">
      {until > 0 ? (
        <>
          <span className="rounded-full bg-green-600 px-3 py-1 text-sm">
            Début dans {clockText(until)}
          </span>
          <p className="text-4xl font-bold">Début dans {clockText(until)}</p>
        </>
      ) : n < minimum && until > -300_000 ? (
        <p className="text-2xl font-bold text-red-400">
          Annulation dans {clockText(300_000 + until)}
        </p>
      ) : (
        <p className="text-2xl font-bold">Lancement imminent…</p>
      )}
      <p>
        {n} joueur{n > 1 ? 's' : ''}
        {n < minimum && ` / ${minimum} min.`}
      </p>
      {n < minimum && (
        <p className="text-sm text-white/70">
          Encore {minimum - n} joueur{minimum - n > 1 ? 's' : ''} pour lancer auto
        </p>
      )}
      <div className="w-full max-w-md" data-testid="podium-prizes">
        <p className="mb-2 font-semibold">Gains du podium</p>
        {(
          [
            ['1er', prizes.first, '#F59E0B'],
            ['2e', prizes.second, '#9CA3AF'],
            ['3e', prizes.third, '#CD7F32'],
          ] as const
        ).map(([label, value, color]) => (
          <div key={label} className="mb-1 flex items-center gap-2 text-sm">
            <span className="w-8">{label}</span>
            <span
              className="h-4 rounded"
              style={{ width: `${Math.max(8, (value / scale) * 100)}%`, background: color }}
            />
            <span>{value} ɱ</span>
          </div>
        ))}
        <p className="text-xs text-white/70">
          Mise {fee} ɱ · Cagnotte {prizes.pot} ɱ · Chaque joueur supplémentaire augmente les gains
        </p>
      </div>
      <p className="text-sm">Envoyez une réaction</p>
      <div className="flex gap-2">
        {REACTION_EMOJIS.map((emoji) => (
          <button
            key={emoji}
            type="button"
            aria-label={`Envoyer ${emoji}`}
            onClick={(event) => send(emoji, event.timeStamp)}
            className="rounded-full bg-white/10 p-2 text-xl"
          >
            {emoji}
          </button>
        ))}
      </div>
      <div className="relative h-40 w-[380px] overflow-hidden" aria-live="polite">
        {bursts.map((r, i) => (
          <div
            key={r.id}
            className="absolute bottom-0 animate-bounce text-sm"
            style={{ left: `${(i * 47) % 320}px` }}
          >
            <span className="text-2xl">{r.emoji}</span>{' '}
            {r.text && <span className="rounded bg-white/20 px-1">{r.text}</span>}{' '}
            <span className="text-white/60">{r.displayName}</span>
          </div>
        ))}
      </div>
    </div>
  );
}

export function GamePlayPage() {
  const [params] = useSearchParams();
  const id = params.get('id');
  const navigate = useNavigate();
  const { orgId, uid, user } = useRequiredAuth();
  const game = useGame(id).data ?? null;
  const quiz = game ? isQuiz(game) : false;
  const tracks = useTrackQuestions(id, game !== null && !quiz);
  const responses = useMyResponses(id);
  const me = useMyPlayer(id).data ?? null;
  const top = usePlayers(id, 10, true).data ?? [];
  const all = usePlayers(game?.status === 'finished' ? id : null, 200, true).data;
  const now = useNow();
  const audio = useBlindTestAudio(tracks.data ?? []);
  const [clock, setClock] = useState<ClockState>({ phase: 'waiting', question: 0, timer: 0 });
  const [entered, setEntered] = useState(false);
  const [selected, setSelected] = useState<Record<number, number>>({});
  const [answerError, setAnswerError] = useState<string>('');
  const [confirm, setConfirm] = useState<'lobby' | 'game' | null>(null);
  const played = useRef(-1);

  const questions: StageQuestion[] = useMemo(() => {
    if (!game) return [];
    if (quiz) {
      return game.quizQuestions.map((q) => ({
        index: q.index,
        prompt: q.prompt,
        options: q.choices,
        correct: q.correctIndex ?? game.revealedAnswers[String(q.index)],
      }));
    }
    return (tracks.data ?? []).map((t) => ({
      index: t.index,
      prompt: t.trackName ? `${t.trackName} — ${t.artistName ?? ''}` : '',
      options: t.options,
      correct: t.correctOptionIndex,
    }));
  }, [game, quiz, tracks.data]);

  const duration = game ? questionDurationOf(game) : 10;
  const count = game ? questionCountOf(game) : 5;
  const loaded =
    game !== null && responses.data !== undefined && (quiz || tracks.data !== undefined);

  // Entering, once.
  useEffect(() => {
    if (!loaded || entered || !game) return;
    if (game.status === 'lobby' || game.status === 'scheduled') return;
    // The screen places itself once on the game's timeline when everything it needs has loaded.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setEntered(true);
    setClock(
      enterState({
        status: game.status,
        currentQuestionIndex: game.currentQuestionIndex,
        questionStartedAt: game.questionStartedAt,
        revealEndsAt: game.revealEndsAt,
        duration,
        questionCount: count,
        answeredAll: Object.keys(responses.data ?? {}).length >= count,
        hasLeft: me?.hasLeftGame === true,
        now: new Date(),
      }),
    );
  }, [loaded, entered, game, duration, count, responses.data, me]);

  // The server's statuses that override the local clock.
  const status = game?.status;
  const tiebreakIndex = game?.tiebreakerQuestionIndex ?? null;
  useEffect(() => {
    if (status === 'tiebreaker_intro') {
      audio.stop();
      // The server's status overrides the local clock.
      // eslint-disable-next-line react-hooks/set-state-in-effect
      setClock((c) => ({
        phase: 'tiebreaker_intro',
        question: c.question,
        timer: game?.config.tiebreakerIntroDurationSec ?? 5,
      }));
    } else if (status === 'tiebreaker_playing' && tiebreakIndex !== null) {
      setAnswerError('');
      setClock({ phase: 'tiebreaker_playing', question: tiebreakIndex, timer: duration });
    } else if (status === 'finished') {
      setClock((c) => ({ ...c, phase: 'finished' }));
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps -- status changes only
  }, [status, tiebreakIndex]);

  // The one-second timer and the phase changes 50 ms after it reaches zero.
  useEffect(() => {
    if (clock.phase === 'waiting' || clock.phase === 'finished') return undefined;
    if (clock.timer <= 0) {
      const next = setTimeout(
        () => {
          setAnswerError('');
          setClock((c) => nextState(c, duration, count));
        },
        clock.phase === 'countdown' ? 650 : 50,
      );
      return () => clearTimeout(next);
    }
    const tick = setTimeout(
      () => setClock((c) => ({ ...c, timer: Math.max(0, c.timer - 1) })),
      1000,
    );
    return () => clearTimeout(tick);
  }, [clock, duration, count]);

  // Audio: each question's track from its start, stopped at the reveal.
  useEffect(() => {
    if (quiz) return;
    if (
      (clock.phase === 'playing' || clock.phase === 'tiebreaker_playing') &&
      played.current !== clock.question
    ) {
      played.current = clock.question;
      audio.play(clock.question);
    }
    if (clock.phase === 'revealing' || clock.phase === 'tiebreaker_revealing') audio.stop();
  }, [clock, quiz, audio]);

  // Leaving mid-game by closing or hiding the page.
  useEffect(() => {
    const hidden = () => {
      if (document.visibilityState !== 'hidden' || !id || !game) return;
      if (!entered || ['finished', 'cancelled', 'lobby'].includes(game.status)) return;
      markPlayerLeftGame(orgId, id, uid);
    };
    document.addEventListener('visibilitychange', hidden);
    return () => document.removeEventListener('visibilitychange', hidden);
  }, [id, game, entered, orgId, uid]);

  const answer = useCallback(
    (option: number, question: StageQuestion) => {
      if (!id || selected[question.index] !== undefined) return;
      setSelected((s) => ({ ...s, [question.index]: option }));
      void submitAnswerDirect(
        orgId,
        id,
        uid,
        question.index,
        option,
        question.options[option] ?? '',
      ).then((result) => {
        if (!result.success) setAnswerError(ERRORS[result.error]);
      });
    },
    [id, orgId, uid, selected],
  );

  const close = () => {
    audio.stop();
    if (
      !me ||
      me.hasLeftGame ||
      !game ||
      ['finished', 'cancelled', 'scheduled'].includes(game.status)
    ) {
      navigate('/dashboard?tab=games');
    } else {
      setConfirm(game.status === 'lobby' ? 'lobby' : 'game');
    }
  };

  if (!id) return <p className="p-8 text-center">Aucun identifiant de partie.</p>;
  const color = quiz ? '#6366F1' : '#EA580C';
  const ranked = rankPlayers(top);
  const current = questions.find((q) => q.index === clock.question);
  const mine = current
    ? (selected[current.index] ?? responses.data?.[current.index]?.answerIndex)
    : undefined;
  const response = current ? responses.data?.[current.index] : undefined;
  const correct = current?.correct ?? response?.correctOptionIndex;
  const revealing = clock.phase === 'revealing' || clock.phase === 'tiebreaker_revealing';
  const answering = clock.phase === 'playing' || clock.phase === 'tiebreaker_playing';
  const contenders = game?.tiebreakerPlayerIds ?? [];

  let stage;
  if (!game || !loaded || (!quiz && audio.preloading && audio.ready === 0 && audio.total > 0)) {
    stage = (
      <p className="text-white/70">
        {!quiz && audio.total > 0
          ? `Chargement audio... ${audio.done}/${audio.total}`
          : 'Préparation...'}
      </p>
    );
  } else if (clock.phase === 'finished' || game.status === 'finished') {
    const full = all ?? [];
    const known = all !== undefined && game.podiumPayouts !== null;
    const place = rankPlayers(full).find((p) => p.id === uid);
    stage = !known ? (
      <div className="flex flex-col items-center gap-3">
        <p>Calcul des scores...</p>
        <button
          type="button"
          onClick={() => navigate('/dashboard?tab=games')}
          className="underline"
        >
          Fermer
        </button>
      </div>
    ) : (
      <div className="flex w-full flex-col gap-3" data-testid="results">
        <p className="text-sm text-white/70">
          {quiz ? 'Quiz' : 'Blind Test'} · {gameTheme(game)}
        </p>
        {place && (
          <p className="text-3xl font-bold">
            {place.rank === 1
              ? '🥇 Victoire !'
              : place.rank === 2
                ? '🥈 2e place !'
                : place.rank === 3
                  ? '🥉 3e place !'
                  : `🏆 ${place.rank}e place`}
          </p>
        )}
        {game.podiumPayouts?.[uid] && (
          <p className="text-xl text-amber-300">+{game.podiumPayouts[uid]} Veraz</p>
        )}
        {/* Light tokens inside, so the ranking reads on its white card in either theme. */}
        <div className="light rounded-xl bg-white p-2 text-black">
          <RankingTable players={full} payouts={game.podiumPayouts} uid={uid} />
        </div>
        <p className="text-sm text-white/70">
          {game.playerCount} participants · {count} questions
        </p>
        <p className="text-xs text-white/70">
          Éclair = 1er à répondre juste (+100 pts). En cas d'égalité, celui avec le plus d'éclairs
          gagne !
        </p>
        <button
          type="button"
          onClick={() => navigate('/dashboard?tab=games')}
          className="rounded-xl bg-white/10 px-4 py-2"
        >
          Fermer
        </button>
      </div>
    );
  } else if (game.status === 'lobby' && !entered) {
    stage = <Lobby game={game} players={top.length} now={now} />;
  } else if (clock.phase === 'tiebreaker_intro') {
    const inDuel = contenders.includes(uid);
    stage = inDuel ? (
      <div className="flex flex-col items-center gap-3" data-testid="sudden-death">
        <p className="text-6xl">⚔️</p>
        <p className="text-3xl font-black">MORT SUBITE !</p>
        <p>Round {game.tiebreakerRound}</p>
        <p>
          {game.tiebreakerPlayerNames.map((name, i) => (
            <span key={name}>
              {i > 0 && ' VS '}
              <span className={contenders[i] === uid ? 'font-bold text-amber-300' : ''}>
                {name}
              </span>
            </span>
          ))}
        </p>
        <p className={clock.timer < 3 ? 'text-red-400' : ''}>Debut dans {clock.timer}</p>
      </div>
    ) : (
      <div className="flex flex-col items-center gap-2">
        <p className="text-5xl">👀</p>
        <p className="text-2xl font-bold">Mort Subite en cours</p>
        <p>
          {game.tiebreakerPlayerNames.length === 2
            ? `${game.tiebreakerPlayerNames[0]} vs ${game.tiebreakerPlayerNames[1]}`
            : game.tiebreakerPlayerNames.join(' / ')}
        </p>
        <p className="text-red-400">En direct</p>
      </div>
    );
  } else if (clock.phase === 'countdown') {
    stage = (
      <div className="flex flex-col items-center" data-testid="countdown">
        {clock.timer > 0 ? (
          <>
            <p className="text-8xl font-black" style={{ color }}>
              {clock.timer}
            </p>
            <p>Preparez-vous !</p>
          </>
        ) : (
          <>
            <p className="text-7xl font-black">GO!</p>
            <p>C'est parti !</p>
          </>
        )}
      </div>
    );
  } else if ((answering || revealing) && current) {
    const fraction = clock.timer / (revealing ? REVEAL_SECONDS : duration);
    const bar = revealing
      ? color
      : fraction > 0.5
        ? '#22C55E'
        : fraction > 0.25
          ? '#EAB308'
          : '#EF4444';
    const leader = ranked[0];
    stage = (
      <div
        className={`flex w-full flex-col gap-3 rounded-2xl p-4 ${answering && clock.timer <= 3 ? 'shadow-[0_0_30px_#ef4444]' : ''}`}
        data-testid="question-stage"
      >
        <div
          className="flex items-center justify-between rounded-xl px-3 py-2"
          style={{ background: color }}
        >
          <span className="font-bold">
            {clock.phase.startsWith('tiebreaker')
              ? `⚔️ MORT SUBITE - Round ${game.tiebreakerRound}`
              : `Question ${clock.question + 1}/${count}`}
          </span>
          <span>{me?.score ?? 0} pts</span>
        </div>
        <div className="h-2 w-full rounded bg-white/10">
          <div
            className="h-2 rounded"
            style={{ width: `${Math.max(0, fraction) * 100}%`, background: bar }}
          />
        </div>
        {leader && (
          <p className="w-fit rounded-full bg-white/10 px-3 py-1 text-sm">
            👑 {leader.id === uid ? 'Vous menez !' : `${leader.displayName}: ${leader.score} pts`}
          </p>
        )}
        <p className="text-xl font-semibold">
          {quiz
            ? current.prompt
            : audio.playing
              ? '🔊 Quel est ce titre ?'
              : `🎵 ${current.prompt || 'Quel est ce titre ?'}`}
        </p>
        <div className="grid grid-cols-2 gap-2">
          {current.options.map((option, i) => {
            const chosen = mine === i;
            const known = revealing && correct !== undefined;
            const style = known
              ? i === correct
                ? 'bg-green-600'
                : chosen
                  ? 'bg-red-600'
                  : 'opacity-50 bg-white/10'
              : chosen
                ? 'bg-white/40'
                : 'bg-white/10';
            return (
              <button
                key={option}
                type="button"
                disabled={
                  !answering ||
                  mine !== undefined ||
                  (clock.phase === 'tiebreaker_playing' && !contenders.includes(uid))
                }
                onClick={() => answer(i, current)}
                className={`rounded-xl p-3 text-left ${style}`}
              >
                <span className="mr-2 font-bold">{LETTERS[i]}</span>
                {option}
                {known && i === correct && ' ✓'}
                {known && chosen && i !== correct && ' ✗'}
              </button>
            );
          })}
        </div>
        {answerError && <p className="text-sm text-red-400">{answerError}</p>}
        {revealing && (
          <div className="rounded-xl bg-white/10 p-3 text-center" data-testid="result-card">
            {mine === undefined ? (
              <p className="text-white/70">⏱️ Temps ecoulé ! Pas de réponse</p>
            ) : correct === undefined && response?.isCorrect == null ? (
              <p style={{ color }}>... En attente · Calcul en cours...</p>
            ) : (correct !== undefined ? mine === correct : response?.isCorrect) ? (
              <p className="text-green-400">✓ +{response?.pointsAwarded ?? 0} pts · Bien joué !</p>
            ) : (
              <p className="text-red-400">✗ {response?.pointsAwarded ?? -50} pts · Dommage !</p>
            )}
            {answerError && <p className="text-sm text-red-400">{answerError}</p>}
          </div>
        )}
      </div>
    );
  } else {
    const after = clock.question > 0 || Object.keys(responses.data ?? {}).length > 0;
    stage = (
      <div className="flex flex-col items-center gap-2">
        <p className="text-2xl font-bold">
          {after ? 'Calcul des resultats' : 'En attente du demarrage...'}
        </p>
        <p className="text-white/70">
          {after
            ? 'Patience, les scores sont en cours de calcul...'
            : 'La partie va bientot commencer'}
        </p>
        <button type="button" onClick={close} className="underline">
          Quitter la partie
        </button>
      </div>
    );
  }

  const live = game && !['finished', 'cancelled', 'scheduled'].includes(game.status);
  return (
    <div
      className="fixed inset-0 z-40 flex text-white"
      style={{ background: '#0F0F1A' }}
      onPointerDown={audio.unlock}
      onKeyDown={audio.unlock}
    >
      <aside className="flex w-2/5 flex-col gap-3 overflow-y-auto border-r border-white/10 p-6">
        <button
          type="button"
          aria-label="Fermer"
          onClick={close}
          className="w-fit rounded-full bg-white/10 p-2"
        >
          <X className="size-4" aria-hidden="true" />
        </button>
        <p className="text-sm text-white/70">{quiz ? 'Quiz Live' : 'Blind Test'}</p>
        <h1 className="text-2xl font-bold">
          {game
            ? quiz
              ? (game.quizTitle ?? game.quizConfig?.theme ?? 'Quiz')
              : (game.config.theme ?? 'Blind Test')
            : ''}
        </h1>
        {game && (
          <p className="text-sm">
            {game.playerCount} joueur{game.playerCount > 1 ? 's' : ''}
          </p>
        )}
        {clock.phase !== 'waiting' && clock.phase !== 'countdown' && (
          <div className="flex gap-1">
            {Array.from({ length: count }, (_, i) => (
              <span
                key={i}
                className={`h-2 rounded ${i === clock.question ? 'w-6' : 'w-2'}`}
                style={{ background: i <= clock.question ? color : 'rgba(255,255,255,0.2)' }}
              />
            ))}
          </div>
        )}
        {me && me.score !== 0 && <p className="text-xl font-bold">{me.score} pts</p>}
        <p className="mt-2 text-sm font-semibold text-white/70">
          {game?.status === 'lobby' ? 'Classement temporaire' : 'Classement live'}
        </p>
        {ranked.length === 0 ? (
          <p className="text-sm text-white/50">En attente du lancement...</p>
        ) : (
          <ol className="flex flex-col gap-1">
            {ranked.map((p, i) => (
              <li key={p.id} className="flex items-center gap-2 text-sm">
                <span className="w-6">
                  {game?.status === 'lobby' ? '' : (['🥇', '🥈', '🥉'][i] ?? i + 1)}
                </span>
                <Avatar photoURL={p.photoURL} initials={initialsOf(p.displayName)} size={24} />
                <span className="flex-1">{p.id === uid ? 'Vous' : p.displayName}</span>
                {game?.status !== 'lobby' && (
                  <>
                    <span className={p.score < 0 ? 'text-red-400' : ''}>{p.score}</span>
                    {p.fastestCorrect > 0 && <span>⚡{p.fastestCorrect}</span>}
                  </>
                )}
              </li>
            ))}
          </ol>
        )}
        {game?.status === 'lobby' &&
          (user.role === 'admin' || user.role === 'manager' || user.isManager) && (
            <button
              type="button"
              disabled={game.playerCount < 2}
              onClick={() =>
                void startBlindTestGame(orgId, game.id).catch((e) =>
                  console.error('[BlindTest] Start failed', e),
                )
              }
              className="mt-auto rounded-xl px-4 py-3 font-semibold disabled:opacity-50"
              style={{ background: color }}
            >
              {game.playerCount < 2
                ? `En attente (${game.playerCount}/2 joueurs)`
                : 'Lancer la partie'}
            </button>
          )}
      </aside>
      <main className="flex w-3/5 flex-col items-center justify-center gap-4 p-8">
        {stage}
        {game?.status === 'lobby' && me && !entered && (
          <button type="button" onClick={() => setConfirm('lobby')} className="text-sm underline">
            Quitter le lobby
          </button>
        )}
        {live === false && null}
      </main>
      {confirm && (
        <div
          role="dialog"
          aria-modal="true"
          aria-labelledby="quit-title"
          className="fixed inset-0 z-50 flex items-center justify-center bg-black/60"
        >
          <div className="flex max-w-sm flex-col gap-3 rounded-2xl bg-white p-6 text-black">
            <h2 id="quit-title" className="font-bold">
              {confirm === 'lobby' ? 'Quitter le lobby ?' : 'Quitter la partie ?'}
            </h2>
            <p className="text-sm">
              {confirm === 'lobby'
                ? 'Votre mise de participation vous sera remboursée.'
                : 'Vous ne pourrez pas revenir jouer.'}
            </p>
            <div className="flex justify-end gap-2">
              <button type="button" onClick={() => setConfirm(null)} className="px-3 py-2 text-sm">
                Annuler
              </button>
              <button
                type="button"
                onClick={() => {
                  if (!id) return;
                  if (confirm === 'lobby') {
                    void leaveBlindTestGame(orgId, id)
                      .catch((e) => console.error('[BlindTest] Leave failed', e))
                      .finally(() => navigate('/dashboard?tab=games'));
                  } else {
                    markPlayerLeftGame(orgId, id, uid);
                    navigate('/dashboard?tab=games');
                  }
                }}
                className="rounded-lg bg-red-500 px-3 py-2 text-sm font-semibold text-white"
              >
                {confirm === 'lobby' ? 'Quitter et être remboursé' : 'Quitter'}
              </button>
            </div>
          </div>
        </div>
      )}
    </div>
  );
}
