// Entry points of the client core for the pages and feature areas.
export { Providers } from './Providers';
export { default as MemberFrame } from './frame/MemberFrame';
export { useAuth, useAuthActions, useAuthState, useRequiredAuth } from './session/hooks/useAuth';
export { useOrg } from './org/OrgProvider';
export { useViewMode } from './viewMode/ViewModeProvider';
export { useTheme } from './theme/ThemeProvider';
export { ManagerAreaGuard } from './viewMode/ManagerAreaGuard';
