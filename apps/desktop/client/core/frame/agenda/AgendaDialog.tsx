import * as Dialog from '@radix-ui/react-dialog';
import * as HoverCard from '@radix-ui/react-hover-card';
import { addDays, format, isSameDay } from 'date-fns';
import { fr } from 'date-fns/locale';
import {
  CalendarDays,
  CalendarHeart,
  Check,
  Lightbulb,
  Music,
  Swords,
  X,
  type LucideIcon,
} from 'lucide-react';
import { useMemo } from 'react';

import { Avatar, initialsOf } from '../../ui/Avatar';
import {
  AGENDA_COLORS,
  cellItems,
  GRID_FIRST_HOUR,
  GRID_LAST_HOUR,
  type AgendaItem,
} from './agendaItems';
import {
  agendaRangeText,
  inscritsText,
  MONTH_SHORT_LOWER,
  timeText,
  WEEKDAY_SHORT,
} from './agendaText';
import { useAgendaItems } from './useAgendaItems';

const KIND_ICON: Record<AgendaItem['kind'], LucideIcon> = {
  event: CalendarHeart,
  blindtest: Music,
  quiz: Lightbulb,
  challenge: Swords,
};

const KIND_LABEL: Record<AgendaItem['kind'], string> = {
  event: 'Événement',
  blindtest: 'Blind Test',
  quiz: 'Quiz',
  challenge: 'Défi 1v1',
};

const HOURS = Array.from(
  { length: GRID_LAST_HOUR - GRID_FIRST_HOUR + 1 },
  (_, i) => GRID_FIRST_HOUR + i,
);

/** "Cette semaine": everything planned in the seven days from today. */
export function AgendaDialog({
  open,
  onOpenChange,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}) {
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/60 backdrop-blur-sm" />
        <Dialog.Content
          aria-describedby={undefined}
          className="fixed inset-3 z-50 flex flex-col overflow-hidden rounded-2xl border border-border bg-background text-foreground shadow-2xl outline-none sm:inset-6"
        >
          {open && <AgendaBody />}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

function AgendaBody() {
  const now = useMemo(() => new Date(), []);
  const { window, items, challenges } = useAgendaItems(now);
  const days = useMemo(
    () => Array.from({ length: 7 }, (_, i) => addDays(window.start, i)),
    [window],
  );

  return (
    <>
      <header className="flex items-center justify-between border-b border-border px-6 py-4">
        <Dialog.Title className="flex items-center gap-2.5 text-lg font-bold">
          <CalendarDays className="h-5 w-5 text-primary" aria-hidden />
          Cette semaine · {agendaRangeText(window)}
        </Dialog.Title>
        <Dialog.Close
          aria-label="Fermer"
          className="flex h-9 w-9 items-center justify-center rounded-lg text-muted-foreground transition hover:bg-accent hover:text-foreground"
        >
          <X className="h-5 w-5" aria-hidden />
        </Dialog.Close>
      </header>
      <Legend challenges={challenges} />
      {items.length === 0 ? (
        <div className="flex flex-1 flex-col items-center justify-center gap-3 p-10 text-center">
          <CalendarDays className="h-20 w-20 text-muted-foreground/40" aria-hidden />
          <p className="text-lg font-semibold">Rien de prévu</p>
          <p className="text-sm text-muted-foreground">
            Aucun événement, jeu ou défi sur cette période
          </p>
        </div>
      ) : (
        <Grid days={days} items={items} today={now} />
      )}
    </>
  );
}

function LegendDot({
  color,
  label,
  outlined = false,
}: {
  color: string;
  label: string;
  outlined?: boolean;
}) {
  return (
    <span className="flex items-center gap-1.5">
      <span
        aria-hidden
        className="h-3 w-3 rounded"
        style={
          outlined
            ? { outline: `2px solid ${color}`, background: `${color}55` }
            : { background: color }
        }
      />
      {label}
    </span>
  );
}

function Legend({ challenges }: { challenges: AgendaItem[] }) {
  return (
    <div className="flex flex-wrap items-center gap-x-4 gap-y-2 border-b border-border px-6 py-3 text-xs text-muted-foreground">
      <LegendDot color={AGENDA_COLORS.event} label="Événements" />
      <LegendDot color={AGENDA_COLORS.game} label="Blind Test" />
      <LegendDot color={AGENDA_COLORS.game} label="Quiz" />
      <LegendDot color="#6366f1" label="Vous participez" outlined />
      {challenges.length > 0 && (
        <>
          <span aria-hidden>|</span>
          <span className="font-medium text-foreground">Défis en cours</span>
          {challenges.map((challenge) => (
            <ChallengeChip key={challenge.id} challenge={challenge} />
          ))}
        </>
      )}
    </div>
  );
}

function PersonAvatar({ person, size }: { person: AgendaItem['people'][number]; size: number }) {
  return (
    <Avatar
      photoURL={person.photoURL}
      initials={initialsOf(person.name)}
      size={size}
      className="ring-2 ring-background"
    />
  );
}

function ChallengeChip({ challenge }: { challenge: AgendaItem }) {
  const [first, second] = challenge.people;
  return (
    <HoverCard.Root openDelay={150} closeDelay={50}>
      <HoverCard.Trigger asChild>
        <button
          type="button"
          className="flex items-center gap-1.5 rounded-full border px-2 py-1 text-foreground"
          style={{
            borderColor: `${AGENDA_COLORS.challenge}80`,
            background: `${AGENDA_COLORS.challenge}1f`,
          }}
        >
          <span className="flex -space-x-1.5">
            {first && <PersonAvatar person={first} size={18} />}
            {second && <PersonAvatar person={second} size={18} />}
          </span>
          <Swords className="h-3 w-3" style={{ color: AGENDA_COLORS.challenge }} aria-hidden />
          <span className="text-[9px] font-bold uppercase tracking-wide">
            {challenge.gameTypeLabel}
          </span>
          <span className="max-w-32 truncate">{challenge.subtitle || challenge.title}</span>
        </button>
      </HoverCard.Trigger>
      <HoverCard.Portal>
        <HoverCard.Content
          sideOffset={6}
          className="z-[60] w-64 rounded-xl border border-border bg-popover p-4 text-sm text-popover-foreground shadow-xl"
        >
          <p className="text-xs font-semibold" style={{ color: AGENDA_COLORS.challenge }}>
            Défi 1v1 · {challenge.gameTypeLabel}
          </p>
          <p className="mb-3 font-semibold">{challenge.subtitle || challenge.title}</p>
          <div className="mb-3 flex items-center justify-between gap-2">
            {first && <Player person={first} />}
            <Swords className="h-4 w-4 shrink-0 text-muted-foreground" aria-hidden />
            {second && <Player person={second} />}
          </div>
          <p className="flex items-center gap-1 text-xs font-medium text-emerald-500">
            <Check className="h-3.5 w-3.5" aria-hidden /> Vous participez
          </p>
        </HoverCard.Content>
      </HoverCard.Portal>
    </HoverCard.Root>
  );
}

function Player({ person }: { person: AgendaItem['people'][number] }) {
  return (
    <span className="flex min-w-0 flex-col items-center gap-1">
      <PersonAvatar person={person} size={32} />
      <span className="max-w-24 truncate text-xs">{person.name}</span>
    </span>
  );
}

function Grid({ days, items, today }: { days: Date[]; items: AgendaItem[]; today: Date }) {
  return (
    <div className="flex-1 overflow-auto">
      <div
        className="grid min-w-[840px]"
        style={{ gridTemplateColumns: '60px repeat(7, minmax(0, 1fr))' }}
      >
        <div className="sticky top-0 z-10 border-b border-border bg-background" />
        {days.map((day, index) => {
          const isToday = isSameDay(day, today);
          const showMonth = index === 0 || day.getDate() === 1;
          return (
            <div
              key={day.toISOString()}
              className="sticky top-0 z-10 flex flex-col items-center gap-0.5 border-b border-l border-border bg-background py-2"
            >
              <span className="text-xs text-muted-foreground">{WEEKDAY_SHORT[day.getDay()]}</span>
              <span
                className={`flex h-8 w-8 items-center justify-center rounded-full text-sm font-semibold ${isToday ? 'bg-indigo-500 text-white' : ''}`}
              >
                {day.getDate()}
              </span>
              <span className="h-3 text-[10px] text-muted-foreground">
                {showMonth ? MONTH_SHORT_LOWER[day.getMonth()] : ''}
              </span>
            </div>
          );
        })}
        {HOURS.map((hour) => (
          <HourRow key={hour} hour={hour} days={days} items={items} />
        ))}
      </div>
    </div>
  );
}

function HourRow({ hour, days, items }: { hour: number; days: Date[]; items: AgendaItem[] }) {
  return (
    <>
      <div className="border-b border-border pr-2 pt-1 text-right text-[11px] text-muted-foreground">
        {hour}:00
      </div>
      {days.map((day) => (
        <div
          key={day.toISOString()}
          className="flex min-h-14 flex-col gap-1 border-b border-l border-border p-1"
        >
          {cellItems(items, day, hour).map((item) => (
            <ItemCard key={item.id} item={item} />
          ))}
        </div>
      ))}
    </>
  );
}

function ItemCard({ item }: { item: AgendaItem }) {
  const Icon = KIND_ICON[item.kind];
  return (
    <HoverCard.Root openDelay={150} closeDelay={50}>
      <HoverCard.Trigger asChild>
        <div
          tabIndex={0}
          className="rounded-md px-2 py-1 text-xs"
          style={{
            background: `${item.color}${item.takesPart ? '40' : '1f'}`,
            borderLeft: `3px solid ${item.color}`,
            outline: item.takesPart ? `1px solid ${item.color}` : undefined,
          }}
        >
          <div className="flex items-center gap-1 font-semibold">
            <Icon className="h-3 w-3 shrink-0" style={{ color: item.color }} aria-hidden />
            <span className="truncate">{item.title}</span>
            {item.takesPart && (
              <Check className="h-3 w-3 shrink-0 text-emerald-500" aria-label="Vous participez" />
            )}
          </div>
          {item.subtitle && <div className="truncate text-muted-foreground">{item.subtitle}</div>}
          <div className="text-[10px] text-muted-foreground">{timeText(item.startAt)}</div>
        </div>
      </HoverCard.Trigger>
      <HoverCard.Portal>
        <HoverCard.Content
          sideOffset={6}
          className="z-[60] w-64 rounded-xl border border-border bg-popover p-4 text-sm text-popover-foreground shadow-xl"
        >
          <p className="text-xs font-semibold" style={{ color: item.color }}>
            {KIND_LABEL[item.kind]}
          </p>
          <p className="font-semibold">{item.title}</p>
          {item.subtitle && <p className="text-muted-foreground">{item.subtitle}</p>}
          <p className="mt-2 text-xs">
            {format(item.startAt, 'EEEE d MMMM', { locale: fr })} · {timeText(item.startAt)}
          </p>
          <div className="mt-3 flex items-center gap-2">
            <span className="flex -space-x-1.5">
              {item.people.slice(0, 4).map((person) => (
                <PersonAvatar key={person.uid} person={person} size={22} />
              ))}
            </span>
            <span className="text-xs text-muted-foreground">{inscritsText(item.count)}</span>
          </div>
          {item.takesPart && (
            <p className="mt-2 flex items-center gap-1 text-xs font-medium text-emerald-500">
              <Check className="h-3.5 w-3.5" aria-hidden /> Vous participez
            </p>
          )}
        </HoverCard.Content>
      </HoverCard.Portal>
    </HoverCard.Root>
  );
}
