// Renders public/favicon.svg into the PNG and ICO icons of the web client with the local Chromium.
// Run by hand after changing the mark: node scripts/generate-icons.mjs
import { readFile, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const publicDir = join(dirname(fileURLToPath(import.meta.url)), '..', 'public');
const svg = await readFile(join(publicDir, 'favicon.svg'), 'utf8');

const browser = await chromium.launch({
  executablePath: process.env.QUORVEL_CHROMIUM ?? '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu'],
});
const page = await browser.newPage();

async function render(size) {
  await page.setViewportSize({ width: size, height: size });
  await page.setContent(
    `<html><body style="margin:0;background:transparent">${svg.replace('<svg ', `<svg width="${size}" height="${size}" `)}</body></html>`,
  );
  return page.screenshot({ omitBackground: true, clip: { x: 0, y: 0, width: size, height: size } });
}

/** An ICO file holding one PNG image (allowed since Windows Vista). */
function icoFromPng(png, size) {
  const header = Buffer.alloc(22);
  header.writeUInt16LE(0, 0);
  header.writeUInt16LE(1, 2); // icon
  header.writeUInt16LE(1, 4); // one image
  header.writeUInt8(size >= 256 ? 0 : size, 6);
  header.writeUInt8(size >= 256 ? 0 : size, 7);
  header.writeUInt16LE(1, 10); // colour planes
  header.writeUInt16LE(32, 12); // bits per pixel
  header.writeUInt32LE(png.length, 14);
  header.writeUInt32LE(22, 18); // the image follows the header
  return Buffer.concat([header, png]);
}

await writeFile(join(publicDir, 'icons/icon-192x192.png'), await render(192));
await writeFile(join(publicDir, 'icons/icon-512x512.png'), await render(512));
await writeFile(join(publicDir, 'favicon.png'), await render(96));
await writeFile(join(publicDir, 'favicon.ico'), icoFromPng(await render(256), 256));
await browser.close();
console.log('icons written to', publicDir);
