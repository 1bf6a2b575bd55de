// The page's tests in real browsers (Debian's chromium and firefox-esr,
// headless), against the native program built from the same tree:
// node run.mjs [--engine=chromium|firefox] [NAME...] runs the tests whose
// names contain one of the NAMEs, or all of them, in each engine (or the one
// named).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { engines, isShown, openPage, pageUrl, root, singleFileUrl, startBrowser, textOf, waitFor,
  waitForExit } from './browser.mjs';
import { nativeFolder, readIndexedPng, readRgbPng, runNative } from './native.mjs';

const answerAll = readFileSync(join(root, 'tests', 'data', 'answer_all.keys'), 'utf8');
const tests = [];
function test(name, body) {
  tests.push({ name, body });
}

// The engine the test being run uses.
let engine = 'chromium';

// Runs `body` with a browser of its own (a fresh profile: empty storage).
async function withBrowser(body, options) {
  const browser = await startBrowser({ ...options, engine });
  try {
    return await body(browser);
  } finally {
    await browser.close();
  }
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function traceOf(log) {
  return log.console.filter((m) => m.text.startsWith('trace ')).map((m) => m.text);
}

function problemsOf(log) {
  return [...log.errors, ...log.console.filter((m) => m.type === 'error').map((m) => m.text)];
}

// --- Pictures equal to the native program's -----------------------------------------

// The served page and the one-file page opened from disk.
const pageKinds = {
  'the page': (base, params) => pageUrl(base, params),
  'the one-file page from a file': (base, params) => pageUrl(singleFileUrl, params),
};

for (const [kind, urlOf] of Object.entries(pageKinds)) for (const when of ['signature+5s', 'orbit2+2s', 'plasma+24s', 'mandel+9s']) {
  test(`${kind}: the picture at ${when} equals the native snapshot`, async () => {
    const native = nativeFolder();
    try {
      const r = runNative(native.dir, ['--seed', '7', '--keys', join(root, 'tests', 'data', 'answer_all.keys'),
        '--snapshot', `${when}:shot.png`, '--until', when]);
      assert.equal(r.code, 0, r.stderr);
      const expected = readIndexedPng(join(native.dir, 'shot.png'));
      await withBrowser(async ({ browser, base }) => {
        const { page, log } = await openPage(browser, urlOf(base, { seed: 7, fast: 1, keys: answerAll, until: when }));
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
  await withBrowser(async ({ browser, base }) => {
    const { page, log } = await openPage(browser, pageUrl(base, { seed: 3, fast: 1, until: kFarAway }));
    await waitFor(page, () => window.spindrel.state().seconds > 20, null, { timeout: 60000, polling: 20 });
    assert.equal((await page.evaluate(() => window.spindrel.state())).scene, 'signature', 'the signature waits');
    await page.keyboard.press(' ');
    await waitFor(page, () => window.spindrel.state().scene === 'title', null, { timeout: 30000, polling: 20 });
    assert.deepEqual(problemsOf(log), []);
  });
});

test('real keys: text typed on the introduction page shows on it, Esc in the toy leads to the credits', async () => {
  // Scripted keys answer the scenes before; the page races through them.
  const before = answerAll.split('\n').filter((line) => !/^(intro|toy)/.test(line)).join('\n');
  await withBrowser(async ({ browser, base }) => {
    const { page, log } = await openPage(browser, pageUrl(base, { seed: 3, fast: 1, keys: before, until: kFarAway }));
    const waitScene = (name) => waitFor(page, (n) => window.spindrel.state().scene === n, name,
      { timeout: 60000, polling: 20 });
    await waitScene('intro');
    // Keys by position: Shift makes the capital, as on a PC.
    await page.keyboard.type('hello, 1990');
    await page.keyboard.down('Shift');
    await page.keyboard.press('KeyA');
    await page.keyboard.up('Shift');
    await waitFor(page, () => {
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

for (const [kind, urlOf] of Object.entries(pageKinds)) test(`${kind}: a second load reads both cache files, as a second native run does`, async () => {
  const native = nativeFolder();
  try {
    const keys = join(root, 'tests', 'data', 'answer_all.keys');
    const first = runNative(native.dir, ['--seed', '1', '--keys', keys]);
    const second = runNative(native.dir, ['--seed', '1', '--keys', keys]);
    assert.notDeepEqual(first.trace, second.trace, 'reading the files takes less time than computing them');
    await withBrowser(async ({ browser, base }) => {
      const url = urlOf(base, { seed: 1, fast: 1, keys: answerAll });
      const one = await openPage(browser, url);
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
      const two = await openPage(browser, url);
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
      await withBrowser(async ({ browser, base }) => {
        const url = pageUrl(base, { seed: 2, fast: 1, keys: answerAll });
        for (let visit = 0; visit < 2; ++visit) {
          const { page, log } = await openPage(browser, url, { beforeLoad: (p) => p.evaluateOnNewDocument(breakStorage) });
          const state = await waitForExit(page);
          assert.equal(state.exitCode, 0);
          assert.deepEqual(traceOf(log), r.trace, 'the images computed on every visit');
          assert.deepEqual(problemsOf(log), []);
          assert.equal(await textOf(page, '#message'), '', 'no message on the page');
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
    await withBrowser(async ({ browser, base }) => {
      const { page, log } = await openPage(browser, pageUrl(base, { seed: 5, fast: 1, keys: answerAll }));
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
      assert.ok(await isShown(page, '#again'), 'Play again is offered');
    });
  } finally {
    native.remove();
  }
});

test('a run-time error shows its report line', async () => {
  // A cache file that is a folder: refused with error 5, as natively.
  await withBrowser(async ({ browser, base }) => {
    const { page } = await openPage(browser, pageUrl(base, { seed: 1, fast: 1, keys: answerAll }), {
      beforeLoad: (p) => p.evaluateOnNewDocument(() => {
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
    assert.match(await textOf(page, '#message'), /^Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\./m);
  });
});

// --- Pacing -------------------------------------------------------------------------------

test('a hidden page pauses the demo, and its clock slips instead of racing on return', async () => {
  await withBrowser(async ({ browser, base }) => {
    const { page, log } = await openPage(browser, pageUrl(base, { seed: 1 }), {
      beforeLoad: (p) => p.evaluateOnNewDocument(() => {
        window.testHidden = false;
        Object.defineProperty(document, 'hidden', { get: () => window.testHidden });
      }),
    });
    const seconds = () => page.evaluate(() => window.spindrel.state().seconds);
    await waitFor(page, () => window.spindrel.state().seconds > 1, null, { polling: 20 });
    await page.evaluate(() => { window.testHidden = true; });
    await pause(500);
    const hidden = await seconds();
    await pause(2000);
    const stillHidden = await seconds();
    assert.ok(stillHidden - hidden < 0.1, `paused while hidden: ${hidden} then ${stillHidden}`);
    // Back: the clock goes on from where it stood, at most as fast as the
    // browser's (a load on the machine only slows it), never catching up.
    const started = Date.now();
    await page.evaluate(() => { window.testHidden = false; });
    await waitFor(page, (t) => window.spindrel.state().seconds > t + 0.2, stillHidden, { polling: 20 });
    const back = (await seconds()) - stillHidden;
    const wall = (Date.now() - started) / 1000;
    assert.ok(back <= wall + 0.1, `${back} virtual seconds in ${wall} s of the browser's after the return`);
    assert.deepEqual(problemsOf(log), []);
  });
});

// --- The picture on the page ------------------------------------------------------------

for (const [width, height] of [[1280, 720], [390, 844]]) {
  test(`at ${width}x${height} the whole picture shows at 4:3, centred`, async () => {
    await withBrowser(async ({ browser, base }) => {
      const { page } = await openPage(browser, pageUrl(base, { seed: 1, keys: 'signature+1s Esc' }));
      for (const mode of ['mode 13h', 'text mode']) {
        if (mode === 'mode 13h') {
          await waitFor(page, () => window.spindrel.state().scene === 'signature', null, { polling: 20 });
        } else {
          await waitForExit(page, 30000);
        }
        const box = await (await page.$('#screen')).boundingBox();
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

// --- A phone -------------------------------------------------------------------------------

// The scene start times in a page's trace.
function sceneStarts(log) {
  const starts = {};
  for (const line of traceOf(log)) {
    const m = /^trace (\S+) scene (\S+)$/.exec(line);
    if (m) starts[m[2]] = Number(m[1]);
  }
  return starts;
}

// Taps the middle of an element with a finger.
async function tap(page, selector) {
  const box = await (await page.$(selector)).boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

test('a phone plays the whole demo with taps and the on-screen keys only', async () => {
  await withBrowser(async ({ browser, base }) => {
    const { page, log } = await openPage(browser, pageUrl(base, { seed: 3, fast: 1, until: kFarAway }));
    const current = () => page.evaluate(() => window.spindrel.state());
    const keysShown = async () => ({
      typing: await isShown(page, '#typing'),
      f1: await isShown(page, '#keys [data-code="F1"]'),
    });
    // Each waiting scene, tapped once its drawing is done.
    for (const [scene, wait] of [['signature', 20], ['title', 5], ['orbit1', 3], ['orbit2', 3], ['plasma', 45]]) {
      for (;;) {
        const s = await current();
        const start = sceneStarts(log)[scene];
        if (s.scene === scene && start !== undefined && s.seconds >= start + wait) break;
        assert.ok(!s.exited, `ended before ${scene}`);
        await pause(20);
      }
      if (scene === 'signature') assert.deepEqual(await keysShown(), { typing: false, f1: false }, 'no keys yet');
      await tap(page, '#screen');
    }
    // The introduction page: its text field brings up the phone's keyboard.
    await waitFor(page, () => window.spindrel.state().scene === 'intro');
    assert.deepEqual(await keysShown(), { typing: true, f1: false }, 'the text field on the introduction page');
    await tap(page, '#screen');  // a tap on the page itself also goes to the field
    assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');
    await page.keyboard.type('Hello');
    await waitFor(page, () => window.spindrel.picture().text.some((line) => line.includes('Hello')));
    await tap(page, '#keys [data-code="Enter"]');
    // The toy: two palettes, then Esc.
    await waitFor(page, () => window.spindrel.state().scene === 'toy');
    assert.deepEqual(await keysShown(), { typing: false, f1: true }, 'the palette keys in the toy');
    for (const f of ['F2', 'F6']) {
      const before = await page.evaluate(() => Array.from(window.spindrel.picture().palette).join());
      await tap(page, `#keys [data-code="${f}"]`);
      await waitFor(page, (b) => Array.from(window.spindrel.picture().palette).join() !== b, before);
    }
    await tap(page, '#esc');
    const state = await waitForExit(page);
    assert.equal(state.exitCode, 0);
    assert.deepEqual(Object.keys(sceneStarts(log)),
      ['signature', 'title', 'one', 'orbit1', 'three', 'orbit2', 'plasma', 'mandel', 'intro', 'toy', 'credits']);
    assert.deepEqual(await keysShown(), { typing: false, f1: false }, 'no keys at the end');
    assert.ok(await isShown(page, '#again'), 'Play again is offered');
    // The keys keep out of the picture's way.
    const picture = await (await page.$('#screen')).boundingBox();
    assert.ok(picture.y + picture.height <= 844 + 0.5, JSON.stringify(picture));
    assert.deepEqual(problemsOf(log), []);
  }, { viewport: { width: 390, height: 844 }, phone: true });
});

test('on a phone the keys keep out of the picture in the toy, upright and on its side', async () => {
  for (const viewport of [{ width: 390, height: 844 }, { width: 844, height: 390 }]) {
    await withBrowser(async ({ browser, base }) => {
      const { page } = await openPage(browser, pageUrl(base, { seed: 3, fast: 1, start: 'toy', until: kFarAway }));
      await waitFor(page, () => window.spindrel.state().scene === 'toy');
      await tap(page, '#screen');
      await waitFor(page, () => document.body.classList.contains('touch'));
      const picture = await (await page.$('#screen')).boundingBox();
      const keys = await (await page.$('#keys')).boundingBox();
      assert.ok(keys.height > 0, 'the keys show');
      assert.ok(picture.y + picture.height <= keys.y + 0.5, `${JSON.stringify(picture)} above ${JSON.stringify(keys)}`);
      assert.ok(Math.abs(picture.width / picture.height - 4 / 3) < 0.01, JSON.stringify(picture));
    }, { viewport, phone: true });
  }
});

// --- A link to a moment ---------------------------------------------------------------------

test('start=plasma starts at the plasma, with the native --start-at picture at plasma+2s', async () => {
  const native = nativeFolder();
  try {
    const r = runNative(native.dir, ['--seed', '7', '--start-at', 'plasma', '--snapshot', 'plasma+2s:shot.png',
      '--until', 'plasma+2s']);
    assert.equal(r.code, 0, r.stderr);
    const expected = readIndexedPng(join(native.dir, 'shot.png'));
    await withBrowser(async ({ browser, base }) => {
      const { page, log } = await openPage(browser, pageUrl(base, { seed: 7, fast: 1, start: 'plasma', until: 'plasma+2s' }));
      assert.equal((await waitForExit(page)).exitCode, 0);
      const shot = await page.evaluate(() => {
        const p = window.spindrel.picture();
        return { indices: Array.from(p.indices), palette: Array.from(p.palette) };
      });
      assert.deepEqual(shot.palette, Array.from(expected.palette), 'the palette');
      assert.equal(shot.indices.filter((v, i) => v !== expected.indices[i]).length, 0, 'points that differ');
      assert.deepEqual(traceOf(log), r.trace);
      assert.deepEqual(problemsOf(log), []);
    });
  } finally {
    native.remove();
  }
});

test("the scenes menu: a scene's copied link opens that scene, choosing one restarts the demo there", async () => {
  await withBrowser(async ({ browser, base }) => {
    const { page, log } = await openPage(browser, pageUrl(base, { seed: 2 }));
    await waitFor(page, () => window.spindrel.state().scene === 'signature');
    assert.equal(await page.$eval('#scenes', (e) => e.hidden), true, 'out of the way while the demo plays');
    // By keyboard: the menu button, then down the list to the mandel's link.
    await page.focus('#scenes-button');
    await page.keyboard.press('Enter');
    await waitFor(page, () => !document.getElementById('scenes').hidden);
    assert.equal(await page.evaluate(() => document.activeElement.dataset.scene), 'signature', 'the current scene has the focus');
    await page.focus('#scenes a[data-scene="mandel"]');
    await page.keyboard.press('Enter');
    await waitFor(page, () => !document.getElementById('scene-link').hidden);
    const link = await page.$eval('#link', (e) => e.value);
    assert.match(link, /[?&]start=mandel(&|$)/);
    assert.match(link, /[?&]seed=2(&|$)/);
    // The link opens the demo at the mandel.
    const other = await openPage(browser, link);
    await waitFor(other.page, () => window.spindrel.state().scene !== '');
    assert.equal((await other.page.evaluate(() => window.spindrel.state())).scene, 'mandel');
    assert.deepEqual(problemsOf(other.log), []);
    await other.page.close();
    // Choosing a scene restarts the demo there, in the same page.
    await page.bringToFront();
    await page.keyboard.press('Escape');
    await waitFor(page, () => document.getElementById('scenes').hidden);
    await page.click('#scenes-button');
    await page.click('#scenes button[data-scene="orbit2"]');
    await waitFor(page, () => window.spindrel.state().runs === 2 && window.spindrel.state().scene === 'orbit2');
    assert.equal(await page.$eval('#scenes', (e) => e.hidden), true, 'the menu closes');
    assert.match(await page.evaluate(() => location.search), /start=orbit2/, 'the address names the scene');
    assert.deepEqual(problemsOf(log), []);
  });
});

// --- Words for a visitor ----------------------------------------------------------------------

const badParameters = [
  { params: { start: 'nowhere' }, says: /^spindrel: start=: unknown scene "nowhere" \(scenes: signature title .* credits\)$/m },
  { params: { until: 'soon' }, says: /^spindrel: until=: unknown scene "soon"/m },
  { params: { seed: 'x1' }, says: /^spindrel: seed=: expected a number/m },
  { params: { speed: 'fast' }, says: /^spindrel: speed=: expected/m },
  { params: { keys: 'signature+1s Space\nsoon Bogus\n' }, says: /^spindrel: keys:2: unknown scene "soon"/m },
];
for (const { params, says } of badParameters) {
  test(`a bad ${Object.keys(params)[0]}= is reported on the page naming the parameter`, async () => {
    await withBrowser(async ({ browser, base }) => {
      const { page, log } = await openPage(browser, pageUrl(base, { fast: 1, ...params }));
      const state = await waitForExit(page);
      assert.equal(state.exitCode, 2);
      const message = await textOf(page, '#message');
      assert.match(message, says);
      assert.doesNotMatch(message, /--/, 'no command-line options');
      assert.deepEqual(log.errors, []);
    });
  });
}

test('fast=1 without keys ends after an hour with words for the page', async () => {
  await withBrowser(async ({ browser, base }) => {
    const { page } = await openPage(browser, pageUrl(base, { fast: 1 }));
    const state = await waitForExit(page, 300000);
    assert.equal(state.exitCode, 124);
    assert.match(await textOf(page, '#message'), /give keys with keys=, or a stop time with until=/);
  });
});

test('a fast page whose stop time never comes stops after an hour of virtual time with 124', async () => {
  await withBrowser(async ({ browser, base }) => {
    // No keys: the demo waits at the signature, so the introduction never comes.
    const { page, log } = await openPage(browser, pageUrl(base, { seed: 1, fast: 1, until: 'intro+1s' }));
    const state = await waitForExit(page, 300000);
    assert.equal(state.exitCode, 124);
    assert.equal(state.scene, 'signature');
    assert.ok(state.seconds >= 3600 && state.seconds < 3600.1, `stopped at ${state.seconds} s`);
    assert.match(await textOf(page, '#message'), /stopped after one hour of virtual time before until=intro\+1s/);
    assert.deepEqual(problemsOf(log), []);
  });
});

// Each parameter with random bytes, a NUL, a huge value, and twice: a message
// on the page naming it, exit code 2, no exception.
test('hostile URL parameters: a message naming the parameter and exit code 2', async () => {
  let seed = 24;
  const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const randomBytes = (n) => Array.from({ length: n }, () => '%' + Math.floor(random() * 256).toString(16).padStart(2, '0'))
    .join('');
  const huge = '9'.repeat(4000);  // the server takes addresses up to 16 KB
  const values = {
    seed: { huge, other: '1' },
    speed: { huge, other: '486' },
    until: { huge: huge + 's', other: '1s' },
    start: { huge, other: 'toy' },
    keys: { huge: huge + 's Space', other: '1s Space' },
    fast: { huge, other: '1' },
  };
  const queries = [];
  for (const [name, v] of Object.entries(values)) {
    const names = new RegExp(`^spindrel: ${name}[=:]`, 'm');
    queries.push([`${name}: random bytes`, `${name}=${randomBytes(24)}`, names]);
    queries.push([`${name}: a NUL inside`, `${name}=1%00s`, names]);
    queries.push([`${name}: huge`, `${name}=${encodeURIComponent(v.huge)}`, names]);
    queries.push([`${name}: twice`, `${name}=${encodeURIComponent(v.other)}&${name}=${encodeURIComponent(v.other)}`,
      new RegExp(`^spindrel: the parameter ${name}= is given more than once$`, 'm')]);
  }
  await withBrowser(async ({ browser, base }) => {
    for (const [what, query, names] of queries) {
      const { page, log } = await openPage(browser, `${base}?${query}`);
      const state = await waitForExit(page, 30000);
      assert.equal(state.exitCode, 2, what);
      const message = await textOf(page, '#message');
      assert.match(message, names, what);
      assert.doesNotMatch(message, /--/, `${what}: no command-line options`);
      assert.ok(message.length < 2000, `${what}: a short message, not ${message.length} characters`);
      assert.deepEqual(log.errors, [], what);
      await page.close();
    }
  });
});

// --- Play again -------------------------------------------------------------------------------

// A page's trace split into its runs (each ends with its exit line).
function runsOf(log) {
  const runs = [[]];
  for (const line of traceOf(log)) {
    runs[runs.length - 1].push(line);
    if (/ exit -?\d+$/.test(line)) runs.push([]);
  }
  return runs.filter((r) => r.length > 0);
}

test('"Play again" runs the program again in the page: its trace is the native second run\'s', async () => {
  const native = nativeFolder();
  try {
    const keys = join(root, 'tests', 'data', 'answer_all.keys');
    const first = runNative(native.dir, ['--seed', '4', '--keys', keys]);
    const second = runNative(native.dir, ['--seed', '4', '--keys', keys]);
    await withBrowser(async ({ browser, base }) => {
      const { page, log } = await openPage(browser, pageUrl(base, { seed: 4, fast: 1, keys: answerAll }));
      assert.equal((await waitForExit(page)).exitCode, 0);
      const url = page.url();
      await page.click('#again');
      await waitFor(page, () => window.spindrel.state().runs === 2 && window.spindrel.state().exited, null,
        { timeout: 120000, polling: 50 });
      assert.equal(page.url(), url, 'no reload');
      const state = await page.evaluate(() => window.spindrel.state());
      assert.equal(state.exitCode, 0);
      const runs = runsOf(log);
      assert.equal(runs.length, 2);
      assert.deepEqual(runs[0], first.trace, 'the first run');
      assert.deepEqual(runs[1], second.trace, 'the second run reads the cache files');
      assert.equal(await isShown(page, '#again'), true);
      assert.deepEqual(problemsOf(log), []);
    });
  } finally {
    native.remove();
  }
});

// --- The golden runs ----------------------------------------------------------------------------

// tests/golden_run_test.cpp's two runs, in one browser (the second reads the
// cache files the first left), each refresh's hashes equal to the stored
// reference.
test('the golden runs: every refresh of both shows what the reference shows', async () => {
  const golden = join(root, 'tests', 'data', 'golden');
  const runs = [
    { name: 'answer_all', keys: answerAll },
    { name: 'toy', keys: readFileSync(join(golden, 'toy.keys'), 'utf8') },
  ];
  await withBrowser(async ({ browser, base }) => {
    for (const run of runs) {
      const { page, log } = await openPage(browser, pageUrl(base, { seed: 1, speed: 486, fast: 1, hashes: 1, keys: run.keys }));
      assert.equal((await waitForExit(page, 300000)).exitCode, 0, run.name);
      const got = (await page.evaluate(() => window.spindrel.frameHashes())).split('\n');
      const want = readFileSync(join(golden, `${run.name}.hashes`), 'utf8').split('\n');
      const at = want.findIndex((line, i) => line !== got[i]);
      assert.ok(at < 0 && got.length === want.length,
        `${run.name}: line ${at + 1} is "${got[at]}", the reference has "${want[at]}"`);
      assert.deepEqual(problemsOf(log), []);
      await page.close();
    }
  });
});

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
      await withBrowser(async ({ browser, base }) => {
        const { page, log } = await openPage(browser,
          pageUrl(base, { seed: 2, fast: 1, keys: answerAll, until: 'title+3.1s', look: 'crt' }));
        assert.equal((await waitForExit(page)).exitCode, 0);
        const shown = await canvasRows(page);
        assert.deepEqual([shown.width, shown.height], [1600, 1200], 'the canvas in device pixels');
        const want = rowHashes(expected.rgba, expected.width, expected.height);
        const differing = shown.hashes.filter((h, y) => h !== want[y]).length;
        assert.equal(differing, 0, 'rows that differ from the native picture');
        assert.equal(await page.$eval('#look', (e) => e.getAttribute('aria-pressed')), 'true');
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
  await withBrowser(async ({ browser, base }) => {
    const { page, log } = await openPage(browser, pageUrl(base, { seed: 1, keys: 'signature+1s Esc' }));
    await waitForExit(page);
    assert.ok(repeated(await canvasRows(page)) > 0.8, 'sharp at first');
    await page.click('#look');
    const on = await canvasRows(page);
    assert.deepEqual([on.width, on.height], [1600, 1200]);
    assert.ok(repeated(on) < 0.5, `the look: ${repeated(on)} of the rows repeat the one above`);
    await page.click('#look');
    assert.ok(repeated(await canvasRows(page)) > 0.8, 'sharp again');
    await page.setViewport({ width: 1024, height: 768 });
    await page.click('#look');
    const small = await canvasRows(page);
    assert.equal(await page.$eval('#look', (e) => e.getAttribute('aria-pressed')), 'true');
    assert.ok(small.width === 960 && repeated(small) > 0.6, `sharp in a small page: ${small.width}, ${repeated(small)}`);
    await page.click('#look');
    await page.click('#look');
    const notes = log.console.filter((m) => m.text.includes('the CRT look needs 800'));
    assert.equal(notes.length, 1, 'said once');
    assert.deepEqual(problemsOf(log), []);
  }, { viewport: { width: 1600, height: 1200 } });
});

test('Play again keeps the CRT look', async () => {
  await withBrowser(async ({ browser, base }) => {
    const { page, log } = await openPage(browser, pageUrl(base, { seed: 1, keys: 'signature+1s Esc', look: 'crt' }));
    await waitForExit(page);
    await page.click('#again');
    await waitFor(page, () => window.spindrel.state().runs === 2 && window.spindrel.state().exited);
    const shown = await canvasRows(page);
    assert.deepEqual([shown.width, shown.height], [1600, 1200]);
    assert.ok(shown.hashes.filter((h, y) => y > 0 && h === shown.hashes[y - 1]).length / shown.height < 0.5,
      'the second run with the look');
    assert.deepEqual(problemsOf(log), []);
  }, { viewport: { width: 1600, height: 1200 } });
});

// --- Runner ------------------------------------------------------------------------------

const args = process.argv.slice(2);
const engineArg = args.find((a) => a.startsWith('--engine='));
const chosenEngines = engineArg ? [engineArg.slice('--engine='.length)] : engines;
const wanted = args.filter((a) => !a.startsWith('--engine='));
const chosen = tests.filter((t) => wanted.length === 0 || wanted.some((w) => t.name.includes(w)));
let failed = 0;
for (const e of chosenEngines) {
  engine = e;
  for (const t of chosen) {
    const started = Date.now();
    try {
      await t.body();
      console.log(`ok    [${e}] ${t.name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
    } catch (err) {
      failed += 1;
      console.log(`FAIL  [${e}] ${t.name}\n${String(err && err.stack ? err.stack : err).replace(/^/gm, '      ')}`);
    }
  }
}
const total = chosen.length * chosenEngines.length;
console.log(`${total - failed} of ${total} browser tests passed (${chosenEngines.join(' and ')})`);
console.log(`${total - failed} passed, ${failed} failed`);
process.exit(failed === 0 && total > 0 ? 0 : 1);
