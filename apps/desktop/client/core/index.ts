// The client core's public entry: everything feature areas and the app may use of it.

// Backend access
export * from './backend';

// The desktop program's bridge (absent in a browser)
export { getDesktopBridge, isDesktopApp } from './desktop/desktopBridge';

// Session, organisation, view mode, theme
export { Providers } from './Providers';
export { useAuth, useAuthActions, useAuthState, useRequiredAuth } from './session/hooks/useAuth';
export { useOrg, type Organization } from './org/OrgProvider';
export { MANAGER_HOME, USER_HOME, useViewMode } from './viewMode/ViewModeProvider';
export { ManagerAreaGuard } from './viewMode/ManagerAreaGuard';
export { useTheme } from './theme/ThemeProvider';

// People
export type { MemberProfile } from './people/types';
export { useMemberNames, type MemberName } from './people/hooks/useMemberNames';
export {
  shownName,
  useOrgUsers,
  useUserNames,
  type OrgUsersState,
} from './people/hooks/useOrgUsers';
export { useOrgMembers, type OrgMembersState } from './people/hooks/useOrgMembers';
export {
  buildColleagues,
  type Colleague,
  type ColleagueStatus,
  type Invitation,
} from './people/services/colleagues';
export {
  getUser,
  listOrgUsers,
  markFeatureSeen,
  subscribeToUser,
  updateUserPhoto,
  updateUserPseudo,
  uploadUserAvatar,
} from './people/services/profiles';
export { resendInvitation } from './people/services/invitations';
export { MemberPickerRow } from './people/components/MemberPickerRow';
export { NudgeMemberDialog } from './people/components/NudgeMemberDialog';

// Data hooks: { data, isLoading, error }
export { useLive, useRead, type Listen, type LiveOptions, type LoadState } from './live/useLive';
export { useLiveDoc, useLiveQuery, type WithId } from './live/useLiveDoc';

// Feature areas and the member frame they fill
export { coreArea } from './area';
export type {
  DashboardTabKey,
  FeatureArea,
  FrameParts,
  NavEntry,
  PageLayout,
  PageRoute,
  RootParts,
} from './areas/featureArea';
export { default as MemberFrame } from './frame/MemberFrame';
export { Each, EMPTY_FRAME_SLOTS, useFrameSlots, type FrameSlots } from './frame/slots';
export { visibleEntries } from './frame/sidebar/navEntries';
export type { PulseChipData } from './frame/topbar/pulseChip';
export {
  AGENDA_COLORS,
  agendaWindow,
  isInAgendaWindow,
  type AgendaItem,
  type AgendaKind,
  type AgendaPerson,
  type AgendaSource,
  type AgendaWindow,
} from './frame/agenda/agendaItems';

// Shared pieces of interface
export { Avatar, initialsOf } from './ui/Avatar';
export { PanelNotice } from './ui/PanelNotice';
export { FullScreenSpinner } from './ui/Spinner';
export { ProgressRing } from './ui/ProgressRing';
export { SwitchTrack } from './ui/SwitchTrack';
export { localValue } from './time/localValue';
