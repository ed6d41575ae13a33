import { LoginForm } from '../../client/core/session/components/LoginForm';
import { SignInFrame } from '../../client/core/session/components/SignInFrame';

export function LoginPage() {
  return (
    <SignInFrame>
      <LoginForm />
    </SignInFrame>
  );
}
