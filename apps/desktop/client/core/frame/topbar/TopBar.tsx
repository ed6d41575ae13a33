import { Bell, CalendarDays, Gift, HeartPulse, PiggyBank, Wallet } from 'lucide-react';
import { useEffect, useRef, useState, type CSSProperties } from 'react';
import { Link } from 'react-router-dom';

import { setBadgeCount } from '../../desktop/desktopBridge';
import { useAuth } from '../../session/hooks/useAuth';
import { useFrameSlots, type FrameSlots } from '../slots';
import { badgeText, pulseChipText } from './pulseChip';
import { walletChipText } from './walletChip';

// In a narrow main column the buttons keep their icon and drop their label (still their name).
const labelClass = 'font-semibold @max-2xl:sr-only';

const chipClass =
  'flex h-11 shrink-0 items-center gap-2.5 rounded-xl border border-panel-border bg-surface px-3 text-sm transition hover:border-primary/40';

export function TopBar({ onOpenAgenda }: { onOpenAgenda: () => void }) {
  const { user } = useAuth();
  // The slots are fixed when the app starts: every render calls the same hooks.
  const {
    usePulse,
    useWeeklyCoinChange,
    useUnreadNotificationsCount,
    SendGiftDialog,
    NotificationList,
  } = useFrameSlots();
  const pulse = pulseChipText(usePulse());
  const wallet = walletChipText(user?.dovoVodir, useWeeklyCoinChange());
  const unread = useUnreadNotificationsCount();
  const [giftOpen, setGiftOpen] = useState(false);

  useEffect(() => setBadgeCount(unread), [unread]);

  return (
    <header className="@container sticky top-0 z-30 flex h-20 items-center justify-between gap-3 whitespace-nowrap border-b border-panel-border bg-background/85 px-6 backdrop-blur lg:px-10">
      <div className="flex min-w-0 items-center gap-2 overflow-hidden @3xl:gap-3">
        <Link to="/pulse" className={chipClass}>
          <span className="sr-only">Mon pulse</span>
          <HeartPulse className="h-4 w-4 text-pink-500" aria-hidden />
          <span className="flex flex-col leading-tight">
            <span className="font-bold">{pulse.score}</span>
            <span className="text-[11px] text-muted-foreground">
              {/* The level's colour on the dark theme; too pale for text on the light one. */}
              <span
                className={
                  pulse.captionColor ? 'text-[var(--level)] light:text-gray-700' : undefined
                }
                style={
                  pulse.captionColor
                    ? ({ '--level': pulse.captionColor } as CSSProperties)
                    : undefined
                }
              >
                {pulse.caption}
              </span>
              {pulse.change && <span> {pulse.change}</span>}
            </span>
          </span>
        </Link>
        <Link to="/wallet" className={chipClass}>
          <span className="sr-only">Mon portefeuille</span>
          <Wallet className="h-4 w-4 text-amber-500" aria-hidden />
          <span className="flex flex-col leading-tight">
            <span className="font-bold" data-testid="wallet-chip-balance">
              {wallet.balance}
            </span>
            <span
              data-testid="wallet-chip-change"
              className={`text-[11px] ${
                wallet.tone === 'up'
                  ? 'text-emerald-700 dark:text-emerald-400'
                  : wallet.tone === 'down'
                    ? 'text-red-700 dark:text-red-400'
                    : 'text-muted-foreground'
              }`}
            >
              {wallet.change}
            </span>
          </span>
        </Link>
        <button
          type="button"
          className={chipClass}
          onClick={() => setGiftOpen(true)}
          title="Offrir"
        >
          <Gift className="h-4 w-4 text-violet-400" aria-hidden />
          <span className={labelClass}>Offrir</span>
        </button>
        <Link to="/teamgift" className={chipClass} title="Cagnotte">
          <PiggyBank className="h-4 w-4 text-emerald-500" aria-hidden />
          <span className={labelClass}>Cagnotte</span>
        </Link>
      </div>
      <div className="flex shrink-0 items-center gap-2 @3xl:gap-3">
        <button type="button" className={chipClass} onClick={onOpenAgenda} title="Cette semaine">
          <CalendarDays className="h-4 w-4 text-primary" aria-hidden />
          <span className={labelClass}>Cette semaine</span>
        </button>
        <NotificationBell unread={unread} List={NotificationList} />
      </div>
      {SendGiftDialog && <SendGiftDialog open={giftOpen} onOpenChange={setGiftOpen} />}
    </header>
  );
}

function NotificationBell({
  unread,
  List,
}: {
  unread: number;
  List: FrameSlots['NotificationList'];
}) {
  const [open, setOpen] = useState(false);
  const area = useRef<HTMLDivElement>(null);

  // A press anywhere outside the bell and its list closes the list.
  useEffect(() => {
    if (!open) return undefined;
    const onPress = (event: MouseEvent) => {
      if (area.current && !area.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [open]);

  return (
    <div ref={area} className="relative">
      <button
        type="button"
        aria-label={unread > 0 ? `Notifications, ${badgeText(unread)} non lues` : 'Notifications'}
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
        className="relative flex h-11 w-11 items-center justify-center rounded-xl border border-panel-border bg-surface transition hover:border-primary/40"
      >
        <Bell className="h-5 w-5" aria-hidden />
        {unread > 0 && (
          <span className="absolute -right-1.5 -top-1.5 flex h-5 min-w-5 items-center justify-center rounded-full bg-red-600 px-1 text-[10px] font-bold text-white">
            {badgeText(unread)}
          </span>
        )}
      </button>
      {open && List && (
        <div className="absolute right-0 top-full z-50 mt-2">
          <List onClose={() => setOpen(false)} />
        </div>
      )}
    </div>
  );
}
