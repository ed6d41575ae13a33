import { LoginForm } from '../components/LoginForm';
import { SignInFrame } from '../components/SignInFrame';

export function LoginPage() {
  return (
    <SignInFrame>
      <LoginForm />
    </SignInFrame>
  );
}
