// The page under a long storm of keys, in Debian's chromium (headless): the
// demo played in real time again and again for --seconds of real time, keys
// typed at a human rate (one every 0.1 to 0.6 s) with a storm of 500 keys
// every --storm-every seconds, F11 (fullscreen) and the quit keys among them
// (quit keys rare and only at the human pace, so a visit lasts minutes; after
// --visit seconds Esc and Enter are pressed until the demo ends). At each end the page
// is loaded again in the same profile, so every visit reads the cache files
// from IndexedDB and writes them back.
//
// Reports, at the start, after the first minute and every --interval
// seconds: the page's JavaScript heap, its WebAssembly memory, DOM nodes and
// event listeners (Chrome's performance metrics, after a garbage collection);
// per visit its length
// and exit code; at the end the display frames that came late (a gap of more
// than two frames, 34 ms, between animation frames of a visible page) and
// every error: uncaught exceptions, console errors, messages on the page
// other than a quit. Goal: flat after the first minute, no error.
//
//   node bench/soak_page.mjs [--seconds 1800] [--interval 300] [--storm-every 60] [--visit 300]
//
// Needs the page built (scripts/web --build) and web/test's node modules
// (scripts/web-test installs them); chromium only (the metrics are Chrome's).
import { openPage, pageUrl, startBrowser, textOf, waitFor } from '../web/test/browser.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? Number(args[i + 1]) : fallback;
};
const seconds = option('--seconds', 1800);
const interval = option('--interval', 300);
const stormEvery = option('--storm-every', 60);
const visitLength = option('--visit', 300);  // then Esc until the demo ends
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const load = async () => (await import('node:os')).loadavg().map((v) => v.toFixed(2)).join(' ');

let seed = 24;
const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
const common = ['Space', 'Space', 'Space', 'Enter', 'KeyA', 'KeyS', 'KeyD', 'KeyF', 'KeyQ', 'KeyW', 'KeyE', 'KeyR',
  'Digit1', 'Digit2', 'Digit3', 'Digit4', 'Digit5', 'Digit6', 'Digit7', 'Digit8', 'Digit9', 'Digit0',
  'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown', 'Insert', 'Delete',
  'Backspace', 'Tab', 'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'Equal', 'Minus', 'Comma',
  'Period', 'Shift+KeyA'];
const own = ['F11', 'Alt+Enter'];
const rare = ['Escape', 'F10', 'Control+KeyQ', 'Alt+KeyX'];  // quit keys
// One key; quit keys only at the human pace (a storm of them would end every
// visit at once).
function pick(quits) {
  const r = random() * 1000;
  const from = quits && r < 5 ? rare : r < 25 ? own : common;
  return from[Math.floor(random() * from.length)];
}

// Presses a key or a combination ("Control+KeyQ") with no pause between.
async function press(page, combo) {
  const keys = combo.split('+');
  const key = keys.pop();
  for (const m of keys) await page.keyboard.down(m);
  await page.keyboard.press(key);
  for (const m of keys.reverse()) await page.keyboard.up(m);
}

// Counts display frames that came late while the page was visible.
function watchFrames() {
  window.soakFrames = { frames: 0, late: 0 };
  let last = 0;
  const frame = (t) => {
    if (!document.hidden && last && t - last > 34) window.soakFrames.late += 1;
    window.soakFrames.frames += 1;
    last = t;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

const started = Date.now();
const deadline = started + seconds * 1000;
const elapsed = () => Math.round((Date.now() - started) / 1000);
console.log(`soak of the page: ${seconds} s, samples every ${interval} s, a storm every ${stormEvery} s; ` +
  `load average at the start: ${await load()}`);

const browser = await startBrowser({ engine: 'chromium' });
const problems = [];
const totals = { visits: 0, frames: 0, late: 0 };
let nextSample = Date.now();
let firstMinute = Date.now() + 60000;
let nextStorm = Date.now() + stormEvery * 1000;
try {
  const { page, log } = await openPage(browser.browser, pageUrl(browser.base, { seed: 1 }), {
    beforeLoad: (p) => p.evaluateOnNewDocument(watchFrames),
  });
  const exited = () => page.evaluate(() => window.spindrel.state().exited);
  const cdp = await page.createCDPSession();
  const sample = async (visit) => {
    await cdp.send('HeapProfiler.collectGarbage');  // what is still held, not what awaits collection
    const m = await page.metrics();
    const wasm = await page.evaluate(() => (window.Module && Module.HEAPU8 ? Module.HEAPU8.buffer.byteLength : 0));
    console.log(`sample ${String(elapsed()).padStart(6)} s  visit ${String(visit).padStart(3)}  ` +
      `JS heap ${(m.JSHeapUsedSize / 1048576).toFixed(1)} MiB used of ${(m.JSHeapTotalSize / 1048576).toFixed(1)}  ` +
      `WebAssembly ${(wasm / 1048576).toFixed(1)} MiB  DOM nodes ${m.Nodes}  listeners ${m.JSEventListeners}  ` +
      `load ${(await load()).split(' ')[0]}`);
  };
  for (let visit = 1; Date.now() < deadline; ++visit) {
    // Loaded again in place (location.replace, as a reload): a navigation to a
    // new address would keep the last pages in the browser's back/forward
    // cache, whole documents that look like growth (seven of them, then flat).
    if (visit > 1) {
      await Promise.all([page.waitForNavigation(),
        page.evaluate((url) => location.replace(url), pageUrl(browser.base, { seed: visit }))]);
    }
    const began = Date.now();
    await waitFor(page, () => window.spindrel && window.spindrel.state().seconds > 0, null, { polling: 50 });
    let state = null;
    while (Date.now() < deadline) {
      state = await page.evaluate(() => window.spindrel.state());
      if (state.exited) break;
      if (Date.now() >= nextSample || (firstMinute && Date.now() >= firstMinute)) {
        await sample(visit);
        if (Date.now() >= nextSample) nextSample += interval * 1000;
        if (Date.now() >= firstMinute) firstMinute = 0;
      }
      if (Date.now() - began > visitLength * 1000) {
        // The visit's end: Esc leads out of every scene but the introduction
        // page, where it clears the line and Enter goes on (but not once the
        // demo ended: Enter would press Play again).
        await press(page, 'Escape');
        await sleep(300);
        if (!(await exited())) await press(page, 'Enter');
        await sleep(300);
      } else if (Date.now() >= nextStorm) {
        // In batches, stopping at the demo's end (a key then would press Play again).
        for (let i = 0; i < 500 && (i % 25 !== 0 || !(await exited())); ++i) await press(page, pick());
        nextStorm = Date.now() + stormEvery * 1000;
      } else {
        await press(page, pick(true));
        await sleep(100 + Math.floor(random() * 500));
      }
    }
    const frames = await page.evaluate(() => window.soakFrames);
    totals.visits += 1;
    totals.frames += frames.frames;
    totals.late += frames.late;
    const message = await textOf(page, '#message');
    if (state && state.exited && message !== '') problems.push(`visit ${visit}: on the page: ${message}`);
    console.log(`visit ${visit}: ${Math.round((Date.now() - began) / 1000)} s, ` +
      `${state && state.exited ? `exit ${state.exitCode}` : 'still playing at the end'}, ` +
      `${frames.frames} animation frames, ${frames.late} late`);
  }
  await sample(totals.visits);
  problems.push(...log.errors.map((e) => `uncaught: ${e}`));
  problems.push(...log.console.filter((m) => m.type === 'error').map((m) => `console error: ${m.text}`));
} finally {
  await browser.close();
}
console.log(`total: ${totals.visits} visits, ${totals.frames} animation frames, ${totals.late} late ` +
  `(${(100 * totals.late / Math.max(1, totals.frames)).toFixed(2)}%)`);
console.log(problems.length ? `errors:\n  ${problems.join('\n  ')}` : 'errors: none');
console.log(`load average at the end: ${await load()}`);
