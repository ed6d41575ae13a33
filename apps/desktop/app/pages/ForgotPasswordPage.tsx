import { ForgotPasswordForm } from '../../client/core/session/components/ForgotPasswordForm';
import { SignInFrame } from '../../client/core/session/components/SignInFrame';

export function ForgotPasswordPage() {
  return (
    <SignInFrame>
      <ForgotPasswordForm />
    </SignInFrame>
  );
}
