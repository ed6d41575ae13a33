import { httpsCallable } from '@quorvel/backend-client';

import { bareErrorCode, errorMessage } from '../../backend/errors';
import type { OrgId } from '../../backend/ids';
import { functions } from '../../backend/instances';

export const CUSTOM_MESSAGE_MAX = 280;

/** Sends the invitation again, with an optional personal word (left out when empty). */
export async function resendInvitation(
  orgId: OrgId,
  invitationId: string,
  customMessage: string,
): Promise<unknown> {
  const message = customMessage.trim();
  const call = httpsCallable<Record<string, string>, unknown>(functions, 'resendInvitation');
  const result = await call({
    orgId,
    invitationId,
    ...(message ? { customMessage: message } : {}),
  });
  return result.data ?? { success: true };
}

const MAIL_FAILED = "L'envoi du mail a échoué, réessaie dans un instant.";

const RESEND_MESSAGES: Record<string, string> = {
  unauthenticated: 'Tu dois être connecté pour relancer une invitation.',
  'invalid-argument': 'Informations manquantes, réessaie depuis la liste.',
  'not-found': "Cette invitation n'existe plus.",
  'permission-denied': "Tu n'es pas membre actif de cette organisation.",
  'failed-precondition': 'Cette invitation ne peut plus être relancée.',
  'resource-exhausted': 'Tu as déjà relancé cette personne récemment. Réessaie demain.',
  internal: MAIL_FAILED,
};

/** The French text of a failed re-send, from its code. */
export function resendErrorMessage(error: unknown): string {
  const code = bareErrorCode(error);
  if (code === '') return MAIL_FAILED;
  return (
    RESEND_MESSAGES[code] ??
    (errorMessage(error) || 'Impossible de relancer cette personne. Réessaie.')
  );
}
