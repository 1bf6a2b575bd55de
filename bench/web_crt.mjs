// The CRT look in the page, in chromium (docs/figures.md and docs/notes/crt.md
// quote it):
//  - the time of a whole picture at 1440x1080 (snapped to 1333x1000) by the
//    WebAssembly kernel and the scalar one, in node (the V8 of chromium), and
//    in chromium itself, where the page draws the whole picture again for
//    each call of spindrel_look;
//  - the CPU that all of chromium's processes use while the demo's first S
//    seconds play in a 1920x1080 page, with the look and without, one after
//    the other, in turns, N times each (medians).
//
//   node bench/web_crt.mjs [--repeat N] [--seconds S]
//
// Needs the page built (scripts/web --build, which also builds
// build/web-obj/crt_kernels.js) and web/test's node modules (scripts/web-test
// installs them). Other work on the machine moves the figures: say what the
// load was (uptime) beside them.
import { spawnSync } from 'node:child_process';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { openPage, pageUrl, root, startBrowser, waitFor } from '../web/test/browser.mjs';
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
const load = () => loadavg().map((v) => v.toFixed(2)).join(' ');

console.log(`Load average at the start: ${load()}`);

// --- A whole picture, in node --------------------------------------------------------
{
  const r = spawnSync(process.execPath, [join(root, 'build', 'web-obj', 'crt_kernels.js'), '--bench'],
    { encoding: 'utf8' });
  process.stdout.write(r.stdout.trimEnd().replace(/^/gm, 'node: ') + '\n');
}

// --- A whole picture, in chromium ------------------------------------------------------
{
  const browser = await startBrowser({ viewport: { width: 1440, height: 1080 } });
  try {
    const { page } = await openPage(browser.browser, pageUrl(browser.base, { seed: 1, look: 'crt' }));
    await waitFor(page, () => window.spindrel.state().seconds > 2);
    const times = await page.evaluate(() => {
      const t = [];
      for (let i = 0; i < 41; ++i) {
        const start = performance.now();
        Module._spindrel_look(1, 1440, 1080);  // the whole picture again
        t.push(performance.now() - start);
      }
      return t;
    });
    console.log(`chromium: CRT look, a whole 1440x1080 picture (1333x1000), wasm kernel: ` +
      `${median(times).toFixed(2)} ms (median of ${times.length})`);
  } finally {
    await browser.close();
  }
}

// --- The page's CPU, with the look and without ----------------------------------------------
async function cpuShare(look) {
  const browser = await startBrowser({ viewport: { width: 1920, height: 1080 } });
  try {
    const pid = browserPid(browser.profile);
    const page = await browser.browser.newPage();
    await page.goto(pageUrl(browser.base, look ? { seed: 1, look: 'crt' } : { seed: 1 }));
    const before = treeCpu(pid);
    const started = Date.now();
    await sleep(seconds * 1000);
    const used = treeCpu(pid) - before;
    return (100 * used) / ((Date.now() - started) / 1000);
  } finally {
    await browser.close();
  }
}

{
  const on = [];
  const off = [];
  for (let i = 0; i < repeat; ++i) {
    off.push(await cpuShare(false));
    on.push(await cpuShare(true));
  }
  const list = (v) => v.map((x) => x.toFixed(1)).join(', ');
  console.log(`CPU share over the first ${seconds} s in a 1920x1080 page, all of chromium's processes, in turns:`);
  console.log(`  without the look: ${median(off).toFixed(1)}% of a core (${list(off)})`);
  console.log(`  look=crt:         ${median(on).toFixed(1)}% of a core (${list(on)})`);
  console.log(`  the look costs ${(median(on) - median(off)).toFixed(1)} points of a core`);
}
console.log(`Load average at the end: ${load()}`);
