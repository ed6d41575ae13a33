import { ForgotPasswordForm } from '../components/ForgotPasswordForm';
import { SignInFrame } from '../components/SignInFrame';

export function ForgotPasswordPage() {
  return (
    <SignInFrame>
      <ForgotPasswordForm />
    </SignInFrame>
  );
}
