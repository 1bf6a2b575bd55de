// Debian's chromium, headless, driven by playwright-core, and the built page
// served from 127.0.0.1 on a free port: what the page's tests and figures
// start from.
import { chromium } from 'playwright-core';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../serve.mjs';

export const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const pageDir = process.env.SPINDREL_PAGE_DIR || join(root, 'build', 'web');

// This machine's closed network refuses connections unless chromium is kept
// from reaching out on its own.
const chromiumArgs = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

export async function startBrowser({ viewport = { width: 1280, height: 720 }, deviceScaleFactor = 1 } = {}) {
  const server = await serve(pageDir, 0);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const profile = mkdtempSync(join(tmpdir(), 'spindrel-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.SPINDREL_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: chromiumArgs,
    viewport,
    deviceScaleFactor,
  });
  return {
    base,
    context,
    profile,
    async close() {
      await context.close();
      await new Promise((resolve) => server.close(resolve));
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// The page's address with URL parameters.
export function pageUrl(base, params = {}) {
  const query = new URLSearchParams(params).toString();
  return base + (query ? '?' + query : '');
}

// Opens a page and records its console and errors.
export async function openPage(context, url, { beforeLoad } = {}) {
  const page = await context.newPage();
  const log = { console: [], errors: [] };
  page.on('console', (m) => log.console.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => log.errors.push(String(e)));
  if (beforeLoad) await beforeLoad(page);
  await page.goto(url);
  return { page, log };
}

export async function waitForExit(page, timeout = 120000) {
  await page.waitForFunction(() => window.spindrel && window.spindrel.state().exited, null, { timeout, polling: 50 });
  return page.evaluate(() => window.spindrel.state());
}
