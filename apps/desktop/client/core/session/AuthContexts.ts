import { createContext } from 'react';

import type { AuthActions, AuthContextValue, AuthState } from './authState';

/** Three contexts, so a view can depend on the state alone, the actions alone, or both. */
export const AuthStateContext = createContext<AuthState | null>(null);
export const AuthActionsContext = createContext<AuthActions | null>(null);
export const AuthContext = createContext<AuthContextValue | null>(null);
