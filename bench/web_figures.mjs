// The web page's figures (docs/figures.md quotes them): its transfer size and
// the one-file page's, the time from loading each to its first picture (the
// served page in chromium, the one file from disk in chromium and
// firefox-esr), the CPU that all of chromium's
// processes use while the demo's first 30 seconds play (beside a bare page
// that puts a new 320x200 picture on a canvas every frame, in the same run),
// and a fast whole run's virtual duration beside the native program's.
//
//   node bench/web_figures.mjs [--repeat N] [--seconds S]
//
// Needs the page built (scripts/web --build --single-file), the native program
// (build/test/spindrel) and web/test's node modules (scripts/web-test
// installs them). Other work on the machine moves the times: the figures are
// medians of N runs.
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { openPage, pageDir, pageUrl, root, singleFileUrl, startBrowser, waitFor, waitForExit } from '../web/test/browser.mjs';
import { nativeFolder, runNative } from '../web/test/native.mjs';
import { browserPid, treeCpu } from './chromium_cpu.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? Number(args[i + 1]) : fallback;
};
const repeat = option('--repeat', 3);
const seconds = option('--seconds', 30);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const answerAll = readFileSync(join(root, 'tests', 'data', 'answer_all.keys'), 'utf8');

// --- Transfer size ------------------------------------------------------------------
let raw = 0;
let gzipped = 0;
const files = [];
for (const name of readdirSync(pageDir).sort()) {
  if (name === 'spindrel.html') continue;  // the one-file page, below
  const data = readFileSync(join(pageDir, name));
  const packed = gzipSync(data, { level: 9 }).length;
  raw += statSync(join(pageDir, name)).size;
  gzipped += packed;
  files.push(`${name} ${(data.length / 1024).toFixed(1)} KB (${(packed / 1024).toFixed(1)} KB gzipped)`);
}
console.log(`Transfer size: ${(gzipped / 1024).toFixed(1)} KB gzipped, ${(raw / 1024).toFixed(1)} KB as files`);
for (const f of files) console.log(`  ${f}`);
{
  const data = readFileSync(join(pageDir, 'spindrel.html'));
  console.log(`The one-file page: ${(gzipSync(data, { level: 9 }).length / 1024).toFixed(1)} KB gzipped, ` +
    `${(data.length / 1024).toFixed(1)} KB as a file`);
}

// --- Load to first picture ------------------------------------------------------------
for (const [what, engine, urlOf] of [
  ['the served page', 'chromium', (base) => pageUrl(base, { seed: 1 })],
  ['the one file from disk', 'chromium', () => pageUrl(singleFileUrl, { seed: 1 })],
  ['the one file from disk', 'firefox', () => pageUrl(singleFileUrl, { seed: 1 })],
]) {
  const times = [];
  const browser = await startBrowser({ engine });
  try {
    for (let i = 0; i < repeat + 1; ++i) {
      const { page } = await openPage(browser.browser, urlOf(browser.base));
      await waitFor(page, () => performance.getEntriesByName('spindrel-first-picture').length > 0);
      const t = await page.evaluate(() => performance.getEntriesByName('spindrel-first-picture')[0].startTime);
      if (i > 0) times.push(t);  // the first load warms the server and the disk cache
      await page.close();
    }
  } finally {
    await browser.close();
  }
  console.log(`Load to first picture, ${what} in ${engine}: ${median(times).toFixed(0)} ms median of ${times.length} ` +
    `(${times.map((t) => t.toFixed(0)).join(', ')})`);
}

// --- CPU share ------------------------------------------------------------------------
const barePage = `<!doctype html><body style="margin:0;background:#000;display:flex;align-items:center;
justify-content:center;height:100vh"><canvas id="c" width="320" height="200" style="width:960px;height:720px"></canvas>
<script>
const c = document.getElementById('c').getContext('2d');
const image = new ImageData(320, 200);
let frame = 0;
function step() {
  const d = new Uint32Array(image.data.buffer);
  for (let i = 0; i < d.length; ++i) d[i] = 0xff000000 | ((i + frame) * 2654435761 >>> 8);
  c.putImageData(image, 0, 0);
  ++frame;
  requestAnimationFrame(step);
}
requestAnimationFrame(step);
</script></body>`;

async function cpuShare(kind) {
  const browser = await startBrowser();
  try {
    const pid = browserPid(browser.profile);
    const page = await browser.browser.newPage();
    if (kind === 'demo') await page.goto(pageUrl(browser.base, { seed: 1 }));
    else await page.setContent(barePage);
    const before = treeCpu(pid);
    const started = Date.now();
    await sleep(seconds * 1000);
    const used = treeCpu(pid) - before;
    const state = kind === 'demo' ? await page.evaluate(() => window.spindrel.state()) : null;
    return { share: (100 * used) / ((Date.now() - started) / 1000), state };
  } finally {
    await browser.close();
  }
}

{
  const demo = [];
  const bare = [];
  for (let i = 0; i < repeat; ++i) {
    const [d, b] = await Promise.all([cpuShare('demo'), cpuShare('bare')]);
    demo.push(d.share);
    bare.push(b.share);
    if (d.state.seconds < seconds * 0.9) console.log(`  (the demo's clock only reached ${d.state.seconds.toFixed(1)} s)`);
  }
  const list = (v) => v.map((x) => x.toFixed(1)).join(', ');
  console.log(`CPU share over the first ${seconds} s, all of chromium's processes, side by side:`);
  console.log(`  the demo:                                 ${median(demo).toFixed(1)}% of a core (${list(demo)})`);
  console.log(`  a bare page, a new 320x200 picture a frame: ${median(bare).toFixed(1)}% of a core (${list(bare)})`);
}

// --- A fast whole run ---------------------------------------------------------------------
{
  const native = nativeFolder();
  try {
    const t0 = Date.now();
    const r = runNative(native.dir, ['--seed', '1', '--keys', join(root, 'tests', 'data', 'answer_all.keys')]);
    const nativeWall = Date.now() - t0;
    const nativeEnd = r.trace[r.trace.length - 1];
    const browser = await startBrowser();
    try {
      const started = Date.now();
      const { page } = await openPage(browser.browser, pageUrl(browser.base, { seed: 1, fast: 1, keys: answerAll }));
      const state = await waitForExit(page);
      const wall = Date.now() - started;
      console.log(`Fast whole run (seed 1, tests/data/answer_all.keys): the page ends at ${(Math.floor(state.seconds * 1e6) / 1e6).toFixed(6)} ` +
        `virtual seconds in ${wall} ms (page load included); native headless: "${nativeEnd}" in ${nativeWall} ms`);
    } finally {
      await browser.close();
    }
  } finally {
    native.remove();
  }
}
