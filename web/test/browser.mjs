// The browsers the page is tested in, headless, each driven by puppeteer-core
// (no browser download): Debian's chromium over the DevTools protocol and
// Debian's firefox-esr over WebDriver BiDi. The built page is served from
// 127.0.0.1 on a free port. What the page's tests and figures start from.
import puppeteer from 'puppeteer-core';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { serve } from '../serve.mjs';

export const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const pageDir = process.env.SPINDREL_PAGE_DIR || join(root, 'build', 'web');

// The one-file page (scripts/web --single-file; SPINDREL_SINGLE_FILE for
// another, e.g. a release's) as a file:// address.
export const singleFileUrl = pathToFileURL(resolve(process.env.SPINDREL_SINGLE_FILE ||
  join(pageDir, 'spindrel.html'))).href;

// This machine's closed network refuses connections unless chromium is kept
// from reaching out on its own.
const chromiumArgs = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

// Firefox is kept from reaching out the same way: no updates, no telemetry,
// no remote settings or safe-browsing lists.
const firefoxPrefs = {
  'app.update.enabled': false,
  'browser.safebrowsing.malware.enabled': false,
  'browser.safebrowsing.phishing.enabled': false,
  'datareporting.policy.dataSubmissionEnabled': false,
  'toolkit.telemetry.enabled': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'services.settings.server': 'http://127.0.0.1:9/',
  'extensions.update.enabled': false,
  'media.autoplay.default': 0,
};

export const engines = ['chromium', 'firefox'];

async function launch(engine, profile) {
  if (engine === 'firefox') {
    return puppeteer.launch({
      browser: 'firefox',
      protocol: 'webDriverBiDi',
      executablePath: process.env.SPINDREL_FIREFOX || '/usr/bin/firefox-esr',
      headless: true,
      userDataDir: profile,
      extraPrefsFirefox: firefoxPrefs,
      defaultViewport: null,
    });
  }
  return puppeteer.launch({
    browser: 'chrome',
    executablePath: process.env.SPINDREL_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: chromiumArgs,
    defaultViewport: null,
  });
}

// A browser with a fresh profile (empty storage). `viewport` sizes its
// pages; `phone` makes them a touch screen; `deviceScaleFactor` gives them
// that many device pixels a CSS pixel.
export async function startBrowser({ engine = 'chromium', viewport = { width: 1280, height: 720 }, phone = false,
  deviceScaleFactor = 1 } = {}) {
  const server = await serve(pageDir, 0);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const profile = mkdtempSync(join(tmpdir(), `spindrel-${engine}-`));
  const browser = await launch(engine, profile);
  const pageViewport = { ...(phone ? { ...viewport, hasTouch: true, isMobile: true } : viewport), deviceScaleFactor };
  return {
    engine,
    base,
    profile,
    // Opens pages of the size asked for.
    browser: {
      async newPage() {
        const page = await browser.newPage();
        await page.setViewport(pageViewport);
        return page;
      },
    },
    async close() {
      await browser.close();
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

// Opens a page and records its console and errors. `beforeLoad(page)` runs
// before the page loads (e.g. page.evaluateOnNewDocument).
export async function openPage(browser, url, { beforeLoad } = {}) {
  const page = await browser.newPage();
  const log = { console: [], errors: [] };
  page.on('console', (m) => log.console.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => log.errors.push(String(e)));
  if (beforeLoad) await beforeLoad(page);
  await page.goto(url);
  return { page, log };
}

// Waits until fn(arg) is true in the page.
export function waitFor(page, fn, arg, { timeout = 60000, polling = 20 } = {}) {
  return page.waitForFunction(fn, { timeout, polling }, arg);
}

export async function waitForExit(page, timeout = 120000) {
  await waitFor(page, () => window.spindrel && window.spindrel.state().exited, null, { timeout, polling: 50 });
  return page.evaluate(() => window.spindrel.state());
}

export function textOf(page, selector) {
  return page.$eval(selector, (e) => e.textContent);
}

export function isShown(page, selector) {
  return page.$eval(selector, (e) => {
    const box = e.getBoundingClientRect();
    return getComputedStyle(e).display !== 'none' && getComputedStyle(e).visibility !== 'hidden' && box.width > 0 &&
      box.height > 0;
  });
}
