import {
  CalendarPlus,
  Gamepad2,
  Gift,
  HeartPulse,
  Minus,
  Smile,
  Swords,
  TrendingDown,
  TrendingUp,
  Trophy,
  Zap,
} from 'lucide-react';
import { useState, type ReactNode } from 'react';
import { useNavigate } from 'react-router-dom';

import { useFrameSlots } from '../../../core';
import { useMyPulse } from '../hooks/useMyPulse';
import { countActiveDaysInWindow, levelById, MOOD_LEVELS } from '../services/levels';
import type { PulseSnapshot } from '../services/pulseService';

const LEADER_COLOUR = '#FBBF24';

/** The page `/pulse`: the member's engagement score, level and how to raise it. */
export function PulsePage() {
  const { isLoading, snapshot, error } = useMyPulse();
  return (
    <div className="mx-auto w-full max-w-4xl space-y-6">
      <h1 className="flex items-center gap-2 text-2xl font-bold text-foreground">
        <HeartPulse className="size-6 text-pink-500" aria-hidden="true" />
        Mon Pulse
      </h1>
      {isLoading ? (
        <div className="space-y-4" aria-busy="true" aria-label="Chargement du pulse">
          <div className="h-56 animate-pulse rounded-2xl bg-surface" />
          <div className="h-40 animate-pulse rounded-2xl bg-surface" />
        </div>
      ) : error ? (
        <p
          role="alert"
          className="rounded-xl border border-destructive/40 bg-destructive/10 p-5 text-destructive"
        >
          Impossible de charger ton Pulse pour le moment.
        </p>
      ) : !snapshot ? (
        <section className="flex flex-col items-center gap-2 rounded-2xl border border-border bg-card p-10 text-center">
          <HeartPulse className="size-10 text-muted-foreground" aria-hidden="true" />
          <h2 className="text-lg font-bold text-card-foreground">Pulse en préparation</h2>
          <p className="max-w-md text-sm text-muted-foreground">
            Ton score d&apos;engagement sera calculé cette nuit. Reviens demain matin pour découvrir
            ton premier Pulse.
          </p>
        </section>
      ) : (
        <>
          <ScoreCard snapshot={snapshot} />
          {snapshot.regularityGate && <GateCard snapshot={snapshot} />}
          <LevelsCard snapshot={snapshot} />
          <ActionsCard />
        </>
      )}
    </div>
  );
}

function Card({ children, label }: { children: ReactNode; label?: string }) {
  return (
    <section
      aria-label={label}
      className="space-y-4 rounded-2xl border border-border bg-card p-6 text-card-foreground"
    >
      {children}
    </section>
  );
}

const SIZE = 160;
const RADIUS = 68;
const CIRCUMFERENCE = 2 * Math.PI * RADIUS;

function ScoreCard({ snapshot }: { snapshot: PulseSnapshot }) {
  const level = levelById(snapshot.level);
  const score = Math.round(Math.min(Math.max(snapshot.moodScore, 0), 100));
  const change = Math.round(snapshot.moodScore - (snapshot.previousScore ?? snapshot.moodScore));
  const Trend = change > 0 ? TrendingUp : change < 0 ? TrendingDown : Minus;
  const Icon = level.icon;
  return (
    <Card label="Score">
      <div className="flex flex-wrap items-center gap-8">
        <div
          className="relative"
          style={{ width: SIZE, height: SIZE }}
          role="img"
          aria-label={`Pulse ${score} sur 100`}
        >
          <svg width={SIZE} height={SIZE} className="-rotate-90" aria-hidden="true">
            <circle
              cx={SIZE / 2}
              cy={SIZE / 2}
              r={RADIUS}
              fill="none"
              strokeWidth={12}
              className="stroke-border"
            />
            <circle
              data-testid="pulse-ring"
              cx={SIZE / 2}
              cy={SIZE / 2}
              r={RADIUS}
              fill="none"
              stroke={level.colour}
              strokeWidth={12}
              strokeLinecap="round"
              strokeDasharray={`${(score / 100) * CIRCUMFERENCE} ${CIRCUMFERENCE}`}
            />
          </svg>
          <div
            className="absolute inset-0 flex flex-col items-center justify-center"
            aria-hidden="true"
          >
            <span data-testid="pulse-score" className="text-4xl font-extrabold">
              {score}
            </span>
            <span className="text-xs text-muted-foreground">/100</span>
          </div>
        </div>
        <div className="min-w-0 flex-1 space-y-3">
          <span
            data-testid="pulse-level"
            className="inline-flex items-center gap-2 rounded-full px-3 py-1 text-sm font-bold"
            style={{ backgroundColor: `${level.colour}40` }}
          >
            <Icon className="size-4" style={{ color: level.colour }} aria-hidden="true" />
            {level.label}
          </span>
          <p className="text-sm text-muted-foreground">{level.description}</p>
          <p
            data-testid="pulse-change"
            className={`inline-flex items-center gap-1 text-sm font-semibold ${
              change > 0
                ? 'text-emerald-400 light:text-emerald-700'
                : change < 0
                  ? 'text-red-400 light:text-red-700'
                  : 'text-muted-foreground'
            }`}
          >
            <Trend className="size-4" aria-hidden="true" />
            {`${change > 0 ? '+' : change < 0 ? '' : '+'}${change} vs hier`}
          </p>
        </div>
      </div>
    </Card>
  );
}

function GateCard({ snapshot }: { snapshot: PulseSnapshot }) {
  const now = new Date();
  const last7 = countActiveDaysInWindow(snapshot.recentActions, 7, now);
  const last30 = countActiveDaysInWindow(snapshot.recentActions, 30, now);
  const driver = snapshot.regularityGate === 'driver_gate';
  const target = driver ? 5 : 7;
  const text = driver
    ? `Sois actif ${target} jours sur 7 pour viser Leader.`
    : `Sois actif 7 jours sur 7 pour atteindre le score maximum (ou 21 jours sur les 30 derniers, déjà ${last30}/21).`;
  const shown = Math.min(last7, target);
  return (
    <Card label="Plafond régularité actif">
      <h2 className="flex items-center gap-2 font-bold" style={{ color: LEADER_COLOUR }}>
        <Zap className="size-5" aria-hidden="true" />
        Plafond régularité actif
      </h2>
      <p className="text-sm text-muted-foreground">{text}</p>
      <div className="flex items-center gap-3">
        <div className="h-2 flex-1 overflow-hidden rounded-full bg-surface">
          <div
            className="h-full rounded-full"
            style={{
              width: `${Math.max((shown / target) * 100, 2)}%`,
              backgroundColor: LEADER_COLOUR,
            }}
          />
        </div>
        <span className="text-sm font-semibold">{`${shown}/${target} jours`}</span>
      </div>
    </Card>
  );
}

function LevelsCard({ snapshot }: { snapshot: PulseSnapshot }) {
  const current = levelById(snapshot.level);
  const currentIndex = MOOD_LEVELS.indexOf(current);
  return (
    <Card label="Votre niveau de pulse">
      <div>
        <h2 className="font-bold">Votre niveau de pulse</h2>
        <p className="text-sm text-muted-foreground">
          6 niveaux à débloquer, il suffit de créer l&apos;ambiance !
        </p>
      </div>
      <ol className="grid grid-cols-3 gap-3 lg:grid-cols-6">
        {MOOD_LEVELS.map((level, index) => {
          const reached = index <= currentIndex;
          const isCurrent = level === current;
          const Icon = level.icon;
          return (
            <li
              key={level.id}
              data-testid="pulse-level-tile"
              data-current={isCurrent}
              className="relative flex flex-col items-center gap-1 rounded-xl border-2 p-3 text-center"
              style={{
                borderColor: isCurrent ? level.colour : 'transparent',
                backgroundColor: reached ? `${level.colour}26` : '#F3F4F6',
              }}
            >
              <Icon
                className="size-5"
                style={{ color: reached ? level.colour : '#CBD5E1' }}
                aria-hidden="true"
              />
              <span className={`text-sm font-bold ${reached ? '' : 'text-gray-600'}`}>
                {level.label}
              </span>
              <span className={`text-xs ${reached ? 'text-foreground' : 'text-gray-600'}`}>
                {`${level.min}–${level.max}`}
              </span>
              {isCurrent && (
                <span
                  className="absolute -top-2.5 rounded-full px-2 text-[11px] font-bold text-gray-900"
                  style={{ backgroundColor: level.colour }}
                >
                  {`Toi · ${Math.round(snapshot.moodScore)}`}
                </span>
              )}
            </li>
          );
        })}
      </ol>
    </Card>
  );
}

function ActionsCard() {
  const navigate = useNavigate();
  const { SendGiftDialog } = useFrameSlots();
  const [giftOpen, setGiftOpen] = useState(false);
  const actions = [
    { label: 'Créer des événements', colour: '#EC4899', icon: CalendarPlus, go: '/create-event' },
    { label: 'Défier ses collègues', colour: '#F97316', icon: Swords, go: '/create-challenge' },
    { label: 'Participer aux jeux', colour: '#6366F1', icon: Gamepad2, go: '/dashboard?tab=games' },
    { label: 'Être généreux avec ses collègues', colour: '#10B981', icon: Gift, go: null },
    {
      label: 'Participer aux pronostics',
      colour: '#8B5CF6',
      icon: Trophy,
      go: '/dashboard?tab=pronos',
    },
    { label: 'Donner son mood régulièrement', colour: '#F59E0B', icon: Smile, go: '/checkin' },
  ] as const;
  return (
    <Card label="Comment augmenter son Pulse ?">
      <div>
        <h2 className="font-bold">Comment augmenter son Pulse ?</h2>
        <p className="text-sm text-muted-foreground">Passe à l&apos;action ✨</p>
      </div>
      <div className="grid grid-cols-2 gap-3 lg:grid-cols-3">
        {actions.map((action) => {
          const Icon = action.icon;
          return (
            <button
              key={action.label}
              type="button"
              onClick={() => (action.go ? navigate(action.go) : setGiftOpen(true))}
              className="flex items-center gap-3 rounded-xl border border-border bg-surface p-3 text-left text-sm font-semibold transition hover:bg-accent"
            >
              <span
                className="flex size-9 shrink-0 items-center justify-center rounded-lg"
                style={{ backgroundColor: `${action.colour}26` }}
              >
                <Icon className="size-5" style={{ color: action.colour }} aria-hidden="true" />
              </span>
              {action.label}
            </button>
          );
        })}
      </div>
      {SendGiftDialog && <SendGiftDialog open={giftOpen} onOpenChange={setGiftOpen} />}
    </Card>
  );
}
