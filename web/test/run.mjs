// The page's tests in a real browser (Debian's chromium, headless), against
// the native program built from the same tree: node run.mjs [NAME...] runs
// the tests whose names contain one of the NAMEs, or all of them.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { openPage, pageUrl, root, startBrowser, waitForExit } from './browser.mjs';
import { nativeFolder, readIndexedPng, readRgbPng, runNative } from './native.mjs';

const answerAll = readFileSync(join(root, 'tests', 'data', 'answer_all.keys'), 'utf8');
const tests = [];
function test(name, body) {
  tests.push({ name, body });
}

// Runs `body` with a browser of its own (a fresh profile: empty storage).
async function withBrowser(body, options) {
  const browser = await startBrowser(options);
  try {
    return await body(browser);
  } finally {
    await browser.close();
  }
}

function traceOf(log) {
  return log.console.filter((m) => m.text.startsWith('trace ')).map((m) => m.text);
}

function problemsOf(log) {
  return [...log.errors, ...log.console.filter((m) => m.type === 'error').map((m) => m.text)];
}

// --- Pictures equal to the native program's -----------------------------------------

for (const when of ['signature+5s', 'orbit2+2s', 'plasma+24s', 'mandel+9s']) {
  test(`the picture at ${when} equals the native snapshot`, async () => {
    const native = nativeFolder();
    try {
      const r = runNative(native.dir, ['--seed', '7', '--keys', join(root, 'tests', 'data', 'answer_all.keys'),
        '--snapshot', `${when}:shot.png`, '--until', when]);
      assert.equal(r.code, 0, r.stderr);
      const expected = readIndexedPng(join(native.dir, 'shot.png'));
      await withBrowser(async ({ context, base }) => {
        const { page, log } = await openPage(context, pageUrl(base, { seed: 7, fast: 1, keys: answerAll, until: when }));
        const state = await waitForExit(page);
        assert.equal(state.exitCode, 0);
        const shot = await page.evaluate(() => {
          const p = window.spindrel.picture();
          return { width: p.width, height: p.height, indices: Array.from(p.indices), palette: Array.from(p.palette) };
        });
        assert.equal(shot.width, 320);
        assert.equal(shot.height, 200);
        assert.deepEqual(shot.palette, Array.from(expected.palette), 'the palette');
        const differing = shot.indices.filter((v, i) => v !== expected.indices[i]).length;
        assert.equal(differing, 0, 'points that differ');
        assert.deepEqual(traceOf(log), r.trace, 'the trace up to then');
        assert.deepEqual(problemsOf(log), []);
      });
    } finally {
      native.remove();
    }
  });
}

// --- Keys typed on the page --------------------------------------------------------------

// A fast page races through a wait: with a stop time this far away it waits
// for keys typed by the test instead of stopping after an hour.
const kFarAway = '1000000s';

test('real keys: Space moves the signature scene on', async () => {
  await withBrowser(async ({ context, base }) => {
    const { page, log } = await openPage(context, pageUrl(base, { seed: 3, fast: 1, until: kFarAway }));
    await page.waitForFunction(() => window.spindrel.state().seconds > 20, null, { timeout: 60000, polling: 20 });
    assert.equal((await page.evaluate(() => window.spindrel.state())).scene, 'signature', 'the signature waits');
    await page.keyboard.press('Space');
    await page.waitForFunction(() => window.spindrel.state().scene === 'title', null, { timeout: 30000, polling: 20 });
    assert.deepEqual(problemsOf(log), []);
  });
});

test('real keys: text typed on the introduction page shows on it, Esc in the toy leads to the credits', async () => {
  // Scripted keys answer the scenes before; the page races through them.
  const before = answerAll.split('\n').filter((line) => !/^(intro|toy)/.test(line)).join('\n');
  await withBrowser(async ({ context, base }) => {
    const { page, log } = await openPage(context, pageUrl(base, { seed: 3, fast: 1, keys: before, until: kFarAway }));
    const waitScene = (name) => page.waitForFunction((n) => window.spindrel.state().scene === n, name,
      { timeout: 60000, polling: 20 });
    await waitScene('intro');
    // Keys by position: Shift makes the capital, as on a PC.
    await page.keyboard.type('hello, 1990');
    await page.keyboard.press('Shift+KeyA');
    await page.waitForFunction(() => {
      const p = window.spindrel.picture();
      return p && p.text && p.text.some((line) => line.includes('hello, 1990A'));
    }, null, { timeout: 30000, polling: 20 });
    await page.keyboard.press('Enter');
    await waitScene('toy');
    await page.keyboard.press('Escape');
    await waitScene('credits');
    const state = await waitForExit(page);
    assert.equal(state.exitCode, 0);
    assert.deepEqual(problemsOf(log), []);
  });
});

// --- The browser's storage ---------------------------------------------------------------

test('a second load reads both cache files, as a second native run does', async () => {
  const native = nativeFolder();
  try {
    const keys = join(root, 'tests', 'data', 'answer_all.keys');
    const first = runNative(native.dir, ['--seed', '1', '--keys', keys]);
    const second = runNative(native.dir, ['--seed', '1', '--keys', keys]);
    assert.notDeepEqual(first.trace, second.trace, 'reading the files takes less time than computing them');
    await withBrowser(async ({ context, base }) => {
      const url = pageUrl(base, { seed: 1, fast: 1, keys: answerAll });
      const one = await openPage(context, url);
      assert.equal((await waitForExit(one.page)).exitCode, 0);
      // Both files reach IndexedDB.
      const stored = () => new Promise((resolve) => {
        const open = indexedDB.open('/spindrel');
        open.onerror = () => resolve([]);
        open.onsuccess = () => {
          const db = open.result;
          if (!db.objectStoreNames.contains('FILE_DATA')) return resolve([]);
          const request = db.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
          request.onsuccess = () => {
            db.close();
            resolve(request.result.map(String).sort());
          };
          request.onerror = () => resolve([]);
        };
      });
      const expected = ['/spindrel/MANDEL.IMG', '/spindrel/PLASMA.IMG'];
      const deadline = Date.now() + 20000;
      let names = [];
      while (Date.now() < deadline) {
        names = await one.page.evaluate(stored);
        if (JSON.stringify(names) === JSON.stringify(expected)) break;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      assert.deepEqual(names, expected, 'the files in IndexedDB');
      assert.deepEqual(traceOf(one.log), first.trace, 'the first visit computes the images');
      await one.page.close();
      const two = await openPage(context, url);
      assert.equal((await waitForExit(two.page)).exitCode, 0);
      assert.deepEqual(traceOf(two.log), second.trace, 'the second visit reads them');
      assert.deepEqual([...problemsOf(one.log), ...problemsOf(two.log)], []);
    });
  } finally {
    native.remove();
  }
});

const brokenStorage = {
  'no IndexedDB': () => Object.defineProperty(window, 'indexedDB', { get() { throw new Error('no storage'); } }),
  'IndexedDB refusing to open': () => {
    IDBFactory.prototype.open = function () { throw new DOMException('storage is full', 'QuotaExceededError'); };
  },
  'IndexedDB refusing writes': () => {
    IDBObjectStore.prototype.put = function () { throw new DOMException('storage is full', 'QuotaExceededError'); };
  },
};
for (const [name, breakStorage] of Object.entries(brokenStorage)) {
  test(`with ${name} the demo plays to its end without an error`, async () => {
    const native = nativeFolder();
    try {
      const r = runNative(native.dir, ['--seed', '2', '--keys', join(root, 'tests', 'data', 'answer_all.keys')]);
      await withBrowser(async ({ context, base }) => {
        const url = pageUrl(base, { seed: 2, fast: 1, keys: answerAll });
        for (let visit = 0; visit < 2; ++visit) {
          const { page, log } = await openPage(context, url, { beforeLoad: (p) => p.addInitScript(breakStorage) });
          const state = await waitForExit(page);
          assert.equal(state.exitCode, 0);
          assert.deepEqual(traceOf(log), r.trace, 'the images computed on every visit');
          assert.deepEqual(problemsOf(log), []);
          assert.equal(await page.locator('#message').textContent(), '', 'no message on the page');
          await page.close();
        }
      });
    } finally {
      native.remove();
    }
  });
}

// --- A whole run ---------------------------------------------------------------------------

test('a whole fast run: no console error, the trace equals the native trace', async () => {
  const native = nativeFolder();
  try {
    const r = runNative(native.dir, ['--seed', '5', '--keys', join(root, 'tests', 'data', 'answer_all.keys')]);
    assert.equal(r.code, 0);
    await withBrowser(async ({ context, base }) => {
      const { page, log } = await openPage(context, pageUrl(base, { seed: 5, fast: 1, keys: answerAll }));
      const state = await waitForExit(page);
      assert.equal(state.exitCode, 0);
      assert.equal(state.scene, 'credits');
      assert.deepEqual(traceOf(log), r.trace);
      const last = r.trace[r.trace.length - 1].split(' ')[1];
      // The trace shows whole microseconds.
      assert.ok(state.seconds >= Number(last) && state.seconds - Number(last) < 1e-6,
        `the virtual duration: ${state.seconds} s, natively ${last} s`);
      assert.deepEqual(problemsOf(log), []);
      assert.deepEqual(log.console.filter((m) => !m.text.startsWith('trace ')).map((m) => m.text), []);
      const end = await page.evaluate(() => window.spindrel.picture());
      assert.equal(end.text.length, 25);
      assert.ok(await page.locator('#again').isVisible(), 'Play again is offered');
    });
  } finally {
    native.remove();
  }
});

test('a bad key script is reported on the page with its line number', async () => {
  await withBrowser(async ({ context, base }) => {
    const { page, log } = await openPage(context, pageUrl(base, { fast: 1, keys: 'signature+1s Space\nsoon Bogus\n' }));
    const state = await waitForExit(page);
    assert.equal(state.exitCode, 2);
    const message = await page.locator('#message').textContent();
    assert.match(message, /keys:2/);
    assert.deepEqual(log.errors, []);
  });
});

test('a run-time error shows its report line', async () => {
  // A cache file that is a folder: refused with error 5, as natively.
  await withBrowser(async ({ context, base }) => {
    const { page } = await openPage(context, pageUrl(base, { seed: 1, fast: 1, keys: answerAll }), {
      beforeLoad: (p) => p.addInitScript(() => {
        Object.defineProperty(window, 'indexedDB', { get: () => undefined });
        let module;
        Object.defineProperty(window, 'Module', {
          configurable: true,
          get: () => module,
          set: (m) => {
            if (m !== module) m.preRun.unshift(() => m.FS.mkdir('/spindrel/PLASMA.IMG'));  // runs last
            module = m;
          },
        });
      }),
    });
    const state = await waitForExit(page);
    assert.equal(state.exitCode, 5);
    assert.match(await page.locator('#message').textContent(), /^Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\./m);
  });
});

// --- Pacing -------------------------------------------------------------------------------

test('a hidden page pauses the demo, and its clock slips instead of racing on return', async () => {
  await withBrowser(async ({ context, base }) => {
    const { page, log } = await openPage(context, pageUrl(base, { seed: 1 }), {
      beforeLoad: (p) => p.addInitScript(() => {
        window.testHidden = false;
        Object.defineProperty(document, 'hidden', { get: () => window.testHidden });
      }),
    });
    const seconds = () => page.evaluate(() => window.spindrel.state().seconds);
    await page.waitForFunction(() => window.spindrel.state().seconds > 1, null, { polling: 20 });
    await page.evaluate(() => { window.testHidden = true; });
    await page.waitForTimeout(500);
    const hidden = await seconds();
    await page.waitForTimeout(2000);
    const stillHidden = await seconds();
    assert.ok(stillHidden - hidden < 0.1, `paused while hidden: ${hidden} then ${stillHidden}`);
    // Back: the clock goes on from where it stood, at most as fast as the
    // browser's (a load on the machine only slows it), never catching up.
    const started = Date.now();
    await page.evaluate(() => { window.testHidden = false; });
    await page.waitForFunction((t) => window.spindrel.state().seconds > t + 0.2, stillHidden, { polling: 20 });
    const back = (await seconds()) - stillHidden;
    const wall = (Date.now() - started) / 1000;
    assert.ok(back <= wall + 0.1, `${back} virtual seconds in ${wall} s of the browser's after the return`);
    assert.deepEqual(problemsOf(log), []);
  });
});

// --- The picture on the page ------------------------------------------------------------

for (const [width, height] of [[1280, 720], [390, 844]]) {
  test(`at ${width}x${height} the whole picture shows at 4:3, centred`, async () => {
    await withBrowser(async ({ context, base }) => {
      const { page } = await openPage(context, pageUrl(base, { seed: 1, keys: 'signature+1s Esc' }));
      for (const mode of ['mode 13h', 'text mode']) {
        if (mode === 'mode 13h') {
          await page.waitForFunction(() => window.spindrel.state().scene === 'signature', null, { polling: 20 });
        } else {
          await waitForExit(page, 30000);
        }
        const box = await page.locator('#screen').boundingBox();
        assert.ok(box.x >= -0.5 && box.y >= -0.5 && box.x + box.width <= width + 0.5 && box.y + box.height <= height + 0.5,
          `${mode}: inside the page: ${JSON.stringify(box)}`);
        assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `${mode}: 4:3: ${JSON.stringify(box)}`);
        assert.ok(Math.abs(box.width - width) < 1 || Math.abs(box.height - height) < 1, `${mode}: as large as fits`);
        assert.ok(Math.abs(box.x * 2 + box.width - width) < 1 && Math.abs(box.y * 2 + box.height - height) < 1,
          `${mode}: centred`);
      }
    }, { viewport: { width, height } });
  });
}

// --- The CRT look -------------------------------------------------------------------------

test('the CRT look\'s WebAssembly kernel gives its scalar kernel\'s bytes (in node)', async () => {
  const program = join(root, 'build', 'web-obj', 'crt_kernels.js');
  const r = spawnSync(process.execPath, [program], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stdout + r.stderr);
  assert.match(r.stdout, /the wasm kernel gives/);
});

// FNV-1a of each row of RGBA bytes.
function rowHashes(rgba, width, height) {
  const hashes = [];
  for (let y = 0; y < height; ++y) {
    let h = 0x811c9dc5;
    for (let i = y * width * 4; i < (y + 1) * width * 4; ++i) h = Math.imul(h ^ rgba[i], 16777619) >>> 0;
    hashes.push(h);
  }
  return hashes;
}

// The canvas's size and the hashes of its rows, once the page has put what
// it was given.
async function canvasRows(page) {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  return page.evaluate((hash) => {
    const c = document.getElementById('screen');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    return { width: c.width, height: c.height, hashes: new Function(`return ${hash}`)()(data, c.width, c.height) };
  }, rowHashes.toString());
}

// A 1600 x 1200 canvas: 3 rows a scan line and the two-point mask, as a
// --record-size 1600x1200 --look crt-mask picture; at a device pixel ratio
// of 2 the same canvas in an 800 x 600 page.
for (const [viewport, deviceScaleFactor] of [[{ width: 1600, height: 1200 }, 1], [{ width: 800, height: 600 }, 2]]) {
  test(`look=crt at ${viewport.width}x${viewport.height}, ${deviceScaleFactor} device pixels a pixel: the canvas ` +
       'holds the native look byte for byte', async () => {
    const native = nativeFolder();
    try {
      const r = runNative(native.dir, ['--seed', '2', '--keys', join(root, 'tests', 'data', 'answer_all.keys'),
        '--from', 'title+3s', '--until', 'title+3.1s', '--look', 'crt-mask', '--record-size', '1600x1200',
        '--record', 'frames/']);
      assert.equal(r.code, 0, r.stderr);
      const expected = readRgbPng(join(native.dir, 'frames', 'frame000000.png'));
      await withBrowser(async ({ context, base }) => {
        const { page, log } = await openPage(context,
          pageUrl(base, { seed: 2, fast: 1, keys: answerAll, until: 'title+3.1s', look: 'crt' }));
        assert.equal((await waitForExit(page)).exitCode, 0);
        const shown = await canvasRows(page);
        assert.deepEqual([shown.width, shown.height], [1600, 1200], 'the canvas in device pixels');
        const want = rowHashes(expected.rgba, expected.width, expected.height);
        const differing = shown.hashes.filter((h, y) => h !== want[y]).length;
        assert.equal(differing, 0, 'rows that differ from the native picture');
        assert.equal(await page.locator('#look').getAttribute('aria-pressed'), 'true');
        assert.deepEqual(problemsOf(log), []);
      }, { viewport, deviceScaleFactor });
    } finally {
      native.remove();
    }
  });
}

test('the CRT button: the look in a large page, then sharp again; too small a page stays sharp and says so', async () => {
  // Sharp scaling repeats each row of the picture (6 times at 1600 x 1200, 3
  // at 960 x 720); the look's rows differ from their neighbours.
  const repeated = (rows) => rows.hashes.filter((h, y) => y > 0 && h === rows.hashes[y - 1]).length / rows.height;
  await withBrowser(async ({ context, base }) => {
    const { page, log } = await openPage(context, pageUrl(base, { seed: 1, keys: 'signature+1s Esc' }));
    await waitForExit(page);
    assert.ok(repeated(await canvasRows(page)) > 0.8, 'sharp at first');
    await page.locator('#look').click();
    const on = await canvasRows(page);
    assert.deepEqual([on.width, on.height], [1600, 1200]);
    assert.ok(repeated(on) < 0.5, `the look: ${repeated(on)} of the rows repeat the one above`);
    await page.locator('#look').click();
    assert.ok(repeated(await canvasRows(page)) > 0.8, 'sharp again');
    await page.setViewportSize({ width: 1024, height: 768 });
    await page.locator('#look').click();
    const small = await canvasRows(page);
    assert.equal(await page.locator('#look').getAttribute('aria-pressed'), 'true');
    assert.ok(small.width === 960 && repeated(small) > 0.6, `sharp in a small page: ${small.width}, ${repeated(small)}`);
    await page.locator('#look').click();
    await page.locator('#look').click();
    const notes = log.console.filter((m) => m.text.includes('the CRT look needs 800'));
    assert.equal(notes.length, 1, 'said once');
    assert.deepEqual(problemsOf(log), []);
  }, { viewport: { width: 1600, height: 1200 } });
});

// --- Runner ------------------------------------------------------------------------------

const wanted = process.argv.slice(2);
const chosen = tests.filter((t) => wanted.length === 0 || wanted.some((w) => t.name.includes(w)));
let failed = 0;
for (const t of chosen) {
  const started = Date.now();
  try {
    await t.body();
    console.log(`ok    ${t.name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (e) {
    failed += 1;
    console.log(`FAIL  ${t.name}\n${String(e && e.stack ? e.stack : e).replace(/^/gm, '      ')}`);
  }
}
console.log(`${chosen.length - failed} of ${chosen.length} browser tests passed`);
process.exit(failed === 0 && chosen.length > 0 ? 0 : 1);
