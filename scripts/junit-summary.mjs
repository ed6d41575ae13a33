// Sums the JUnit XML files of a test run and prints "N passed, N failed" (exit 1 on failures).
// A suite that crashed before writing its report counts as one failure.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const [resultsDir, lintPassed = '0', lintFailed = '0'] = process.argv.slice(2);
let passed = Number(lintPassed);
let failed = Number(lintFailed);
let skipped = 0;

for (const file of readdirSync(resultsDir).filter((name) => name.endsWith('.xml'))) {
  const xml = readFileSync(join(resultsDir, file), 'utf8');
  const cases = xml.match(/<testcase\b[\s\S]*?(?:\/>|<\/testcase>)/g) ?? [];
  for (const testCase of cases) {
    const selfClosing = /^<testcase\b[^>]*\/>$/.test(testCase);
    if (!selfClosing && /<(failure|error)\b/.test(testCase)) failed += 1;
    else if (!selfClosing && /<skipped\b/.test(testCase) && !/status="run"/.test(testCase))
      skipped += 1;
    else passed += 1;
  }
}

const expected = (process.env.QUORVEL_EXPECTED_REPORTS ?? '').split(',').filter(Boolean);
for (const name of expected) {
  if (!readdirSync(resultsDir).includes(name)) {
    console.log(`missing test report: ${name}`);
    failed += 1;
  }
}

console.log(`${passed} passed, ${failed} failed${skipped ? `, ${skipped} skipped` : ''}`);
process.exit(failed > 0 || passed === 0 ? 1 : 0);
