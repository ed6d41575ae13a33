import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

/** Imports of a file inside client/core/ from outside it; `testing` also allows core/testing. */
function coreInternals(testing) {
  return {
    regex: testing ? '^(\\.\\./)+(client/)?core/(?!testing$).+' : '^(\\.\\./)+(client/)?core/.+',
    message: 'Import the client core through its public entry (client/core), not its files.',
  };
}

export default tseslint.config(
  {
    ignores: [
      '**/node_modules/**',
      '**/out/**',
      '**/dist/**',
      'build/**',
      '.cache/**',
      '**/generated/**',
    ],
  },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['**/*.{ts,tsx}'],
    plugins: { 'react-hooks': reactHooks },
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    rules: {
      ...reactHooks.configs.recommended.rules,
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_' },
      ],
    },
  },
  // The web client's areas and app reach the core only through its public entry (client/core/index.ts);
  // tests also through its test support (client/core/testing/index.ts).
  {
    files: ['apps/desktop/app/**/*.{ts,tsx}', 'apps/desktop/client/**/*.{ts,tsx}'],
    ignores: ['apps/desktop/client/core/**'],
    rules: {
      'no-restricted-imports': ['error', { patterns: [coreInternals(/* tests: */ false)] }],
    },
  },
  {
    files: ['apps/desktop/**/*.test.{ts,tsx}', 'apps/desktop/**/*TestSupport.{ts,tsx}'],
    ignores: ['apps/desktop/client/core/**'],
    rules: {
      'no-restricted-imports': ['error', { patterns: [coreInternals(/* tests: */ true)] }],
    },
  },
  {
    files: ['**/*.{js,mjs,cjs}'],
    languageOptions: { globals: { ...globals.node } },
  },
);
