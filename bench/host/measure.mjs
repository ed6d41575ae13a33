// Measures the desktop host and Chromium in app mode opening the same web client:
// time from process start to the entry page's load event, peak memory of the whole process
// tree (web, network and GPU processes included), and the size of each program's binary.
//
// usage: node --experimental-websocket measure.mjs <host-binary> <export-url> <runs>
// Needs a display (run under xvfb-run) and WebKitWebDriver.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

const [hostBinary, exportUrl, runsArg] = process.argv.slice(2);
const runs = Number(runsArg ?? 3);
const TICKS_PER_SECOND = 100;
const SETTLE_MS = 3000; // memory keeps being sampled this long after the load event
const TIMEOUT_MS = 60000;
const CHROMIUM_FLAGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function until(what, probe, timeoutMs = TIMEOUT_MS) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    try {
      const value = await probe();
      if (value) return value;
    } catch {
      // not ready yet
    }
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}

function statFields(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  return stat.slice(stat.lastIndexOf(')') + 2).split(' '); // fields from 3 (state) on
}

// Wall-clock time (ms since the epoch) at which `pid` started, to 10 ms.
function processStartMs(pid) {
  const startedSinceBoot = Number(statFields(pid)[19]) / TICKS_PER_SECOND;
  const upSinceBoot = Number(fs.readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  return Date.now() - (upSinceBoot - startedSinceBoot) * 1000;
}

function processTree(root) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const parent = Number(statFields(entry)[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  const tree = [root];
  for (let i = 0; i < tree.length; i++) tree.push(...(children.get(tree[i]) ?? []));
  return tree;
}

function treeMemoryKb(root) {
  let rss = 0;
  let pss = 0;
  for (const pid of processTree(root)) {
    try {
      const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      rss += Number(/^Rss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
      pss += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
    } catch {
      // gone meanwhile
    }
  }
  return { rss, pss };
}

// Samples the tree of `getRoot()` every 100 ms until stopped; keeps the peak.
function startSampler(getRoot) {
  const peak = { rss: 0, pss: 0 };
  let running = true;
  const done = (async () => {
    while (running) {
      const root = getRoot();
      if (root) {
        const now = treeMemoryKb(root);
        peak.rss = Math.max(peak.rss, now.rss);
        peak.pss = Math.max(peak.pss, now.pss);
      }
      await sleep(100);
    }
  })();
  return async () => {
    running = false;
    await done;
    return peak;
  };
}

async function json(url, options = {}) {
  const response = await fetch(url, {
    ...options,
    headers: { 'Content-Type': 'application/json' },
    signal: AbortSignal.timeout(TIMEOUT_MS),
  });
  return response.json();
}

async function measureHost() {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: 'ignore', detached: true });
  const base = `http://127.0.0.1:${port}`;
  const realHost = fs.realpathSync(hostBinary);
  let hostPid = null;
  try {
    await until('WebKitWebDriver', async () => (await json(`${base}/status`)).value?.ready);
    const session = json(`${base}/session`, {
      method: 'POST',
      body: JSON.stringify({
        capabilities: {
          alwaysMatch: { 'webkitgtk:browserOptions': { binary: realHost, args: ['--automation'] } },
        },
      }),
    });
    const stopSampler = startSampler(() => hostPid);
    hostPid = await until('the host process', () =>
      processTree(driver.pid).find((pid) => {
        try {
          return fs.readlinkSync(`/proc/${pid}/exe`) === realHost;
        } catch {
          return false;
        }
      }),
    );
    const startedAt = processStartMs(hostPid);
    const sessionId = (await session).value.sessionId;
    const loadAt = await until('the load event', async () => {
      const reply = await json(`${base}/session/${sessionId}/execute/sync`, {
        method: 'POST',
        body: JSON.stringify({
          script:
            "return location.protocol === 'quorvel-app:' ? performance.timing.loadEventStart : 0;",
          args: [],
        }),
      });
      return reply.value;
    });
    await sleep(Math.max(0, loadAt + SETTLE_MS - Date.now()));
    const peak = await stopSampler();
    await json(`${base}/session/${sessionId}`, { method: 'DELETE' });
    return { startupMs: loadAt - startedAt, peak };
  } finally {
    try {
      process.kill(-driver.pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
}

async function evaluateOverCdp(webSocketUrl, expression) {
  const socket = new WebSocket(webSocketUrl);
  await new Promise((resolve, reject) => {
    socket.onopen = resolve;
    socket.onerror = reject;
  });
  try {
    return await new Promise((resolve, reject) => {
      socket.onmessage = (event) => {
        const message = JSON.parse(event.data);
        if (message.id !== 1) return;
        if (message.error) reject(new Error(message.error.message));
        else resolve(message.result.result.value);
      };
      socket.send(
        JSON.stringify({
          id: 1,
          method: 'Runtime.evaluate',
          params: { expression, returnByValue: true },
        }),
      );
    });
  } finally {
    socket.close();
  }
}

async function measureChromium() {
  const debugPort = await freePort();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-bench-chromium-'));
  const browser = spawn(
    '/usr/bin/chromium',
    [
      ...CHROMIUM_FLAGS,
      `--user-data-dir=${profile}`,
      `--remote-debugging-port=${debugPort}`,
      `--app=${exportUrl}`,
    ],
    { stdio: 'ignore', detached: true },
  );
  const stopSampler = startSampler(() => browser.pid);
  try {
    const startedAt = await until('Chromium', () => processStartMs(browser.pid));
    const page = await until('the app page', async () => {
      const targets = await json(`http://127.0.0.1:${debugPort}/json/list`);
      return targets.find((t) => t.type === 'page' && t.url.startsWith(exportUrl));
    });
    const loadAt = await until('the load event', () =>
      evaluateOverCdp(page.webSocketDebuggerUrl, 'performance.timing.loadEventStart'),
    );
    await sleep(Math.max(0, loadAt + SETTLE_MS - Date.now()));
    const peak = await stopSampler();
    return { startupMs: loadAt - startedAt, peak };
  } finally {
    try {
      process.kill(-browser.pid, 'SIGKILL');
    } catch {
      // already gone
    }
    await sleep(200);
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function strippedSize(binary) {
  const out = path.join(os.tmpdir(), `quorvel-bench-stripped-${process.pid}`);
  try {
    execFileSync('strip', ['-o', out, binary]);
    return fs.statSync(out).size;
  } finally {
    fs.rmSync(out, { force: true });
  }
}

const mb = (kb) => (kb / 1024).toFixed(0).padStart(6);
const ms = (value) => value.toFixed(0).padStart(6);

const results = { host: [], chromium: [] };
for (let i = 0; i < runs; i++) {
  results.host.push(await measureHost());
  results.chromium.push(await measureChromium());
}

console.log(
  `runs: ${runs} each, medians; memory sampled every 100 ms until ${SETTLE_MS} ms after load`,
);
console.log('program                         start→load (ms)  peak RSS (MB)  peak PSS (MB)');
for (const [name, label] of [
  ['host', 'Quorvel host (WebKitGTK)'],
  ['chromium', 'Chromium --app (backend)'],
]) {
  const list = results[name];
  console.log(
    `${label.padEnd(32)}${ms(median(list.map((r) => r.startupMs)))}          ` +
      `${mb(median(list.map((r) => r.peak.rss)))}         ${mb(median(list.map((r) => r.peak.pss)))}`,
  );
  console.log(
    `  each run: ${list.map((r) => `${r.startupMs.toFixed(0)} ms / ${mb(r.peak.pss).trim()} MB PSS`).join(', ')}`,
  );
}
const chromiumBinary = '/usr/lib/chromium/chromium';
console.log('binary sizes:');
console.log(
  `  quorvel (as built) ${(fs.statSync(hostBinary).size / 1e6).toFixed(1)} MB, stripped ` +
    `${(strippedSize(hostBinary) / 1e6).toFixed(2)} MB (web client embedded)`,
);
if (fs.existsSync(chromiumBinary)) {
  console.log(
    `  chromium ${(fs.statSync(chromiumBinary).size / 1e6).toFixed(1)} MB (plus the backend serving the export)`,
  );
}
