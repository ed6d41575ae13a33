// clang-tidy over C++ files, several at a time, remembering clean results.
//
//   node scripts/clang-tidy-cached.mjs <build-dir> <cache-dir> <file...>
//
// Each file is checked in one pass, over the checks .clang-tidy enables as the reference clang-tidy
// (QUORVEL_CLANG_TIDY, default `clang-tidy`) names them, by QUORVEL_CLANG_TIDY_AST (default
// `clang-tidy-22` when installed, else the reference). The newer program skips system headers when
// matching, and its analyser is faster: one pass takes about half the time of the AST checks by
// the newer program plus the analyser by the reference. The analyser's checks that the newer
// program renamed are passed under their new names (`renamedChecks`).
// - The path-sensitive analyser (clang-analyzer-*) runs on product code only: it is most of the
//   cost, and on test and benchmark bodies it has nothing to add to the AST checks. Analysed files
//   go first, so that the run does not end on one long file.
// Naming the checks keeps the set the same whatever the newer program adds under the same globs.
// QUORVEL_TIDY_JOBS: how many files at once (default: one per processor).
//
// A clean result is kept under a key made of clang-tidy's version, .clang-tidy, the file's compile
// command (with the checkout's folder taken out) and the file's contents, together with the list of
// every header the file read: project headers by content, others (system headers) by size and
// modification time. A later run reuses it only when all of them are unchanged, so a change in any
// header a file includes, wherever it lives, checks the file again. Findings are never cached.
//
// clang-tidy reads a compilation database written to <build-dir>/clang-tidy/ without GCC's
// precompiled-header flags (clang cannot read GCC's .gch files; every file includes what it uses).
// Each checked file's processor and wall-clock seconds go to <build-dir>/clang-tidy/times.tsv.
import { spawn, execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { dirname, join, relative, resolve } from 'node:path';

const root = resolve(dirname(new URL(import.meta.url).pathname), '..');
const [buildDir, cacheDir, ...files] = process.argv
  .slice(2)
  .map((arg, i) => (i < 2 ? resolve(arg) : relative(root, resolve(arg))));
if (!buildDir || !cacheDir) {
  console.error('usage: clang-tidy-cached.mjs <build-dir> <cache-dir> <file...>');
  process.exit(2);
}
const jobs = Number(process.env.QUORVEL_TIDY_JOBS) || availableParallelism();
const clangTidy = process.env.QUORVEL_CLANG_TIDY || 'clang-tidy';
const installed = (program) => {
  try {
    execFileSync(program, ['--version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
};
const astTidy =
  process.env.QUORVEL_CLANG_TIDY_AST || (installed('clang-tidy-22') ? 'clang-tidy-22' : clangTidy);
/** Analyser checks the newer program knows under another name (LLVM 18 and 19 moved them). */
const renamedChecks = new Map([
  ['clang-analyzer-apiModeling.StdCLibraryFunctions', 'clang-analyzer-unix.StdCLibraryFunctions'],
  ['clang-analyzer-valist.CopyToSelf', 'clang-analyzer-security.VAList'],
  ['clang-analyzer-valist.Uninitialized', 'clang-analyzer-security.VAList'],
  ['clang-analyzer-valist.Unterminated', 'clang-analyzer-security.VAList'],
]);
const asNamedBy = (program, checks) =>
  program === clangTidy ? checks : [...new Set(checks.map((c) => renamedChecks.get(c) ?? c))];
/** Files the analyser runs on: product code, not tests or benchmarks. */
const analysed = (file) => !/(^|\/)(tests|bench)\//.test(file);
/**
 * The analyser explores at most 75,000 program states per function (a third of its default). A
 * handful of long functions reached the default budget and took most of the analyser's time.
 */
const analyserConfig = ['max-nodes=75000'].flatMap((option) => [
  '--extra-arg=-Xclang',
  '--extra-arg=-analyzer-config',
  '--extra-arg=-Xclang',
  `--extra-arg=${option}`,
]);
const tidyDir = join(buildDir, 'clang-tidy');
mkdirSync(tidyDir, { recursive: true });
mkdirSync(cacheDir, { recursive: true });

const sha256 = (data) => createHash('sha256').update(data).digest('hex');

/** Splits a compile command the way a POSIX shell would (CMake quotes with "" and \). */
function shellWords(command) {
  const words = [];
  let word = null;
  for (let i = 0; i < command.length; i++) {
    const c = command[i];
    if (/\s/.test(c)) {
      if (word !== null) words.push(word);
      word = null;
    } else if (c === "'") {
      const end = command.indexOf("'", i + 1);
      word = (word ?? '') + command.slice(i + 1, end);
      i = end;
    } else if (c === '"') {
      word ??= '';
      for (i++; i < command.length && command[i] !== '"'; i++) {
        if (command[i] === '\\' && '"\\$`'.includes(command[i + 1])) i++;
        word += command[i];
      }
    } else if (c === '\\') {
      word = (word ?? '') + command[++i];
    } else {
      word = (word ?? '') + c;
    }
  }
  if (word !== null) words.push(word);
  return words;
}

/**
 * The sources a generated batch file includes (cmake/compile_in_batches.cmake), each found on the
 * batch's include path. Nothing for an ordinary source.
 */
function batchedSources(entry, args) {
  const path = resolve(entry.directory, entry.file);
  if (!path.startsWith(buildDir + '/')) return [];
  const includeDirs = args
    .map((arg, i) => (arg === '-I' ? args[i + 1] : arg.startsWith('-I') ? arg.slice(2) : null))
    .filter(Boolean)
    .map((dir) => resolve(entry.directory, dir));
  const sources = [];
  for (const line of readFileSync(path, 'utf8').split('\n')) {
    const included = /^#include "(.+\.cpp)"$/.exec(line)?.[1];
    const found = included && includeDirs.map((dir) => join(dir, included)).find(existsSync);
    if (found) sources.push(found);
  }
  return sources;
}

const database = JSON.parse(readFileSync(join(buildDir, 'compile_commands.json'), 'utf8'));
const commands = new Map();
for (const entry of database) {
  const args = entry.arguments ?? shellWords(entry.command);
  const batchPath = resolve(entry.directory, entry.file);
  const sources = batchedSources(entry, args);
  if (sources.length === 0) {
    commands.set(relative(root, batchPath), { ...entry, arguments: args });
    continue;
  }
  // A batch's sources are checked one by one, each with the batch's command without its output
  // (which names the batch, and would change every source's key when the batches shift).
  const sourceArgs = args.filter((arg, i) => arg !== '-o' && args[i - 1] !== '-o');
  for (const source of sources) {
    commands.set(relative(root, source), {
      directory: entry.directory,
      file: source,
      arguments: sourceArgs.map((arg) =>
        resolve(entry.directory, arg) === batchPath ? source : arg,
      ),
    });
  }
}
writeFileSync(
  join(tidyDir, 'compile_commands.json'),
  JSON.stringify(
    [...commands.values()].map(({ directory, file, arguments: args, output }) => ({
      directory,
      file,
      arguments: args,
      output,
    })),
    null,
    1,
  ),
);

const tidyVersion = [clangTidy, astTidy]
  .map((program) => execFileSync(program, ['--version'], { encoding: 'utf8' }))
  .join('\n');

/** The .clang-tidy files that configure a file: its folder's and every parent's up to the root. */
function configFor(file) {
  const texts = [];
  for (let dir = dirname(join(root, file)); dir.startsWith(root); dir = dirname(dir)) {
    const path = join(dir, '.clang-tidy');
    if (existsSync(path)) texts.push(`${relative(root, path)}\n${readFileSync(path, 'utf8')}`);
    if (dir === root) break;
  }
  return texts.join('\0');
}
const neutral = (text) => text.split(root).join('@ROOT@');

/** The checks the configuration enables for a file, as the reference program lists them. */
const checkLists = new Map();
function checksFor(file) {
  const config = configFor(file);
  if (!checkLists.has(config)) {
    const listed = execFileSync(clangTidy, ['--list-checks', '-p', tidyDir, file], {
      cwd: root,
      encoding: 'utf8',
    })
      .split('\n')
      .filter((line) => /^\s+\S+$/.test(line))
      .map((line) => line.trim());
    checkLists.set(config, {
      ast: listed.filter((check) => !check.startsWith('clang-analyzer-')),
      analyzer: listed.filter((check) => check.startsWith('clang-analyzer-')),
    });
  }
  return checkLists.get(config);
}

/** What a file's result depends on apart from its headers. */
function fileKey(file) {
  const entry = commands.get(file);
  const args = entry ? entry.arguments.filter((arg) => arg !== entry.output) : ['(no command)'];
  return sha256(
    [
      tidyVersion,
      configFor(file),
      String(analysed(file)),
      analyserConfig.join(' '),
      'one pass',
      neutral(entry?.directory ?? ''),
      neutral(args.join('\0')),
    ]
      .concat(readFileSync(join(root, file)))
      .join('\0\0'),
  );
}

/** One header's fingerprint: project files by content, others by size and modification time. */
function fingerprint(path) {
  try {
    if (path.startsWith(root + '/')) return sha256(readFileSync(path));
    const stats = statSync(path);
    return `${stats.size}:${stats.mtimeMs}`;
  } catch {
    return 'missing';
  }
}

/** A record lists "<fingerprint> <header>" lines (headers in the checkout relative to it). */
function recordText(headers) {
  return [...new Set(headers)]
    .sort()
    .map((path) => `${fingerprint(path)} ${neutral(path)}`)
    .join('\n');
}

function cachedClean(key) {
  const dir = join(cacheDir, key.slice(0, 2), key);
  if (!existsSync(dir)) return false;
  return readdirSync(dir).some((name) => {
    const headers = readFileSync(join(dir, name), 'utf8')
      .split('\n')
      .filter(Boolean)
      .map((line) => line.slice(line.indexOf(' ') + 1).replace('@ROOT@', root));
    return sha256(recordText(headers)) === name;
  });
}

function rememberClean(key, headers) {
  const dir = join(cacheDir, key.slice(0, 2), key);
  mkdirSync(dir, { recursive: true });
  const text = recordText(headers);
  writeFileSync(join(dir, sha256(text)), text);
}

/**
 * Runs one clang-tidy pass on a file with the given checks. `-H` makes the compiler list every
 * header it opens on standard error, one per line after dots that show the nesting.
 */
function runPass(program, checks, file, listHeaders, extraArgs = []) {
  return new Promise((done) => {
    // Through bash's `time`, which reports the processor time the check took (machine load
    // aside) as the last line of standard error.
    const child = spawn(
      'bash',
      [
        '-c',
        'TIMEFORMAT="cpu-seconds %U %S"; time "$@"',
        '_',
        program,
        '-p',
        tidyDir,
        '--quiet',
        '--warnings-as-errors=*',
        `--checks=-*,${checks.join(',')}`,
        ...(listHeaders ? ['--extra-arg=-H'] : []),
        ...extraArgs,
        file,
      ],
      { cwd: root, stdio: ['ignore', 'pipe', 'pipe'] },
    );
    let out = '';
    let err = '';
    child.stdout.on('data', (chunk) => (out += chunk));
    child.stderr.on('data', (chunk) => (err += chunk));
    child.on('close', (code) => {
      const headers = [];
      const messages = [];
      let cpuSeconds = 0;
      let guardList = false; // -H ends with a list of headers without include guards
      for (const line of err.split('\n')) {
        const header = /^\.+ (.+)$/.exec(line);
        const cpu = /^cpu-seconds (\S+) (\S+)$/.exec(line);
        if (header) headers.push(resolve(entryDirectory(file), header[1]));
        else if (cpu) cpuSeconds = Number(cpu[1]) + Number(cpu[2]);
        else if (line === 'Multiple include guards may be useful for:') guardList = true;
        else if (guardList && !/\s/.test(line)) continue;
        else if (line && !/^\d+ warnings? generated\.$/.test(line)) messages.push(line);
      }
      done({ code, out, messages, headers, cpuSeconds });
    });
  });
}

/** One file's check, which also lists the headers it read. */
async function runTidy(file) {
  const checks = checksFor(file);
  if (analysed(file) && checks.analyzer.length > 0) {
    const all = asNamedBy(astTidy, [...checks.ast, ...checks.analyzer]);
    return runPass(astTidy, all, file, true, analyserConfig);
  }
  return runPass(astTidy, checks.ast, file, true);
}

function entryDirectory(file) {
  return commands.get(file)?.directory ?? root;
}

const times = [];
let failed = 0;
let checked = 0;
let reused = 0;
const queue = [...files].sort((a, b) => Number(analysed(b)) - Number(analysed(a)));
async function worker() {
  for (let file = queue.shift(); file !== undefined; file = queue.shift()) {
    const key = fileKey(file);
    if (cachedClean(key)) {
      reused++;
      continue;
    }
    const started = performance.now();
    const result = await runTidy(file);
    const wall = (performance.now() - started) / 1000;
    times.push([file, result.cpuSeconds.toFixed(1), wall.toFixed(1)]);
    checked++;
    if (result.code === 0) {
      // Not when the file changed while it was being checked.
      if (fileKey(file) === key) rememberClean(key, result.headers);
    } else {
      failed++;
      process.stdout.write(`clang-tidy: ${file}\n${result.out}${result.messages.join('\n')}\n`);
    }
  }
}
await Promise.all(Array.from({ length: jobs }, worker));

writeFileSync(
  join(tidyDir, 'times.tsv'),
  times
    .sort((a, b) => b[1] - a[1])
    .map((row) => row.join('\t'))
    .join('\n') + '\n',
);
console.log(
  `clang-tidy: ${checked} checked, ${reused} unchanged since a clean check, ${failed} with findings`,
);
process.exit(failed === 0 ? 0 : 1);
