// Completes the static export: one HTML file per page address (a copy of the entry page, the
// router picks the screen) and the not-found page for web deployments. The addresses come from the
// feature areas' routes (app/pageTable.ts), loaded through Vite without rendering anything.
// Usage: node scripts/export-pages.mjs [export folder, `out` by default]
import { copyFile, mkdir, writeFile } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createServer } from 'vite';

const appDir = join(dirname(fileURLToPath(import.meta.url)), '..');
const outDir = process.argv[2] ? resolve(process.argv[2]) : join(appDir, 'out');

async function pageAddresses() {
  const vite = await createServer({
    root: appDir,
    configFile: false,
    logLevel: 'error',
    appType: 'custom',
    server: { middlewareMode: true, hmr: false, ws: false },
    optimizeDeps: { noDiscovery: true, include: [] },
  });
  try {
    const { PAGE_ADDRESSES } = await vite.ssrLoadModule('/app/pageTable.ts');
    return PAGE_ADDRESSES;
  } finally {
    await vite.close();
  }
}

const addresses = await pageAddresses();
const entry = join(outDir, 'index.html');
for (const address of addresses) {
  if (address === '/') continue;
  const target = join(outDir, `${address.slice(1)}.html`);
  await mkdir(dirname(target), { recursive: true });
  await copyFile(entry, target);
}

const notFound = `<!doctype html>
<html lang="fr">
  <head>
    <meta charset="utf-8" />
    <meta name="viewport" content="width=device-width, initial-scale=1" />
    <title>404: This page could not be found.</title>
  </head>
  <body>
    <main><h1>404</h1><h2>This page could not be found.</h2></main>
  </body>
</html>
`;
await writeFile(join(outDir, '404.html'), notFound);
console.log(`export: ${addresses.length} pages and 404.html`);
