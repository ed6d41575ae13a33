import { ArrowLeftRight } from 'lucide-react';
import { Link, useLocation } from 'react-router-dom';

import { useOrg } from '../../org/OrgProvider';
import { useAuth } from '../../session/hooks/useAuth';
import { Avatar, initialsOf } from '../../ui/Avatar';
import { Tooltip } from '../../ui/Tooltip';
import { useViewMode } from '../../viewMode/ViewModeProvider';
import type { NavEntry } from '../../areas/featureArea';
import { useFrameSlots } from '../slots';
import { isEntryActive, visibleEntries } from './navEntries';
import { useFeatureDots, type ClickedIntroductions } from './useFeatureDots';

const PRODUCT_NAME = 'Quorvel';

export function Sidebar({
  managerMode,
  clickedIntroductions,
}: {
  managerMode: boolean;
  clickedIntroductions: ClickedIntroductions;
}) {
  const { user, uid, orgId } = useAuth();
  const { org } = useOrg();
  const { canAccessManagerMode, toggleViewMode } = useViewMode();
  const { pathname, search } = useLocation();
  const { showsDot, markClicked } = useFeatureDots(
    user?.featuresSeen,
    orgId,
    uid,
    clickedIntroductions,
  );

  const orgName = org?.name?.trim() || '';
  const entries = visibleEntries(useFrameSlots().navigation, managerMode, user?.role);

  return (
    <nav
      aria-label="Navigation principale"
      className="fixed inset-y-0 left-0 z-40 flex w-[72px] flex-col items-center border-r border-sidebar-border bg-sidebar text-sidebar-foreground"
    >
      <div className="flex h-20 shrink-0 items-center justify-center">
        <Tooltip content={orgName || PRODUCT_NAME}>
          <Link
            to={managerMode ? '/manager/live' : '/dashboard'}
            aria-label={orgName || PRODUCT_NAME}
            className="flex h-11 w-11 items-center justify-center overflow-hidden rounded-xl bg-gradient-to-br from-violet-500 to-indigo-500 text-lg font-bold text-white shadow-md"
          >
            {org?.logoUrl ? (
              <img src={org.logoUrl} alt="" className="h-full w-full object-cover" />
            ) : (
              (orgName || PRODUCT_NAME).charAt(0).toUpperCase()
            )}
          </Link>
        </Tooltip>
      </div>
      <hr className="mb-3 w-8 border-sidebar-border" />

      <ul className="flex w-full flex-1 flex-col items-center gap-1 overflow-y-auto px-2">
        {entries.map((entry) => (
          <li key={entry.address} className="w-full">
            <SidebarEntry
              entry={entry}
              active={isEntryActive(entry.address, pathname, search)}
              dot={showsDot(entry.introductionKey)}
              onClick={() => {
                if (showsDot(entry.introductionKey)) markClicked(entry.introductionKey);
              }}
            />
          </li>
        ))}
      </ul>

      <div className="flex shrink-0 flex-col items-center gap-3 pb-4 pt-2">
        {canAccessManagerMode && (
          <Tooltip content={managerMode ? 'Retour collaborateur' : 'Espace manager'}>
            <button
              type="button"
              onClick={toggleViewMode}
              className="flex w-14 flex-col items-center gap-1 rounded-xl px-1 py-2 text-[9px] font-semibold transition hover:bg-sidebar-accent"
            >
              <ArrowLeftRight className="h-4 w-4" aria-hidden />
              {managerMode ? 'Collab' : 'Manager'}
            </button>
          </Tooltip>
        )}
        <Tooltip content={user?.pseudo || user?.displayName || 'Mon compte'}>
          <Link
            to="/account"
            className="rounded-full ring-2 ring-transparent transition hover:ring-primary/60"
          >
            <span className="sr-only">Mon compte</span>
            <Avatar
              photoURL={user?.photoURL}
              initials={initialsOf(user?.pseudo, user?.displayName)}
              size={36}
            />
          </Link>
        </Tooltip>
      </div>
    </nav>
  );
}

function SidebarEntry({
  entry,
  active,
  dot,
  onClick,
}: {
  entry: NavEntry;
  active: boolean;
  dot: boolean;
  onClick: () => void;
}) {
  const Icon = entry.icon;
  return (
    <Link
      to={entry.address}
      onClick={onClick}
      aria-current={active ? 'page' : undefined}
      className={`relative flex w-full flex-col items-center gap-1 rounded-xl px-1 py-2 transition ${
        active ? 'bg-sidebar-accent text-foreground' : 'hover:bg-sidebar-accent/60'
      }`}
    >
      {active && (
        <span
          aria-hidden
          className="absolute inset-y-2 left-0 w-[3px] rounded-r-full bg-indigo-500"
        />
      )}
      <span className="relative">
        <Icon className={`h-5 w-5 ${active ? 'text-indigo-500' : ''}`} aria-hidden />
        {dot && (
          <span
            data-testid="feature-dot"
            aria-label="Nouveau"
            className="absolute -right-1 -top-1 h-2 w-2 rounded-full bg-pink-500 [animation:feature-dot-pulse_1.6s_ease-in-out_infinite]"
          />
        )}
      </span>
      <span className="text-[9px] font-medium leading-none">{entry.label}</span>
    </Link>
  );
}
