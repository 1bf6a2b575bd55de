// The page around the demo: the picture on a canvas at 4:3, keys and taps
// (and on a touch screen the keys each scene needs), the scenes menu, the
// browser's storage for the cache files, and the script interface
// (window.spindrel). The program (spindrel.js, spindrel.wasm) reaches the
// page through Module.page. In the one-file page (scripts/web --single-file)
// the WebAssembly is in the page itself, gzipped, in base64 (#spindrel-wasm).
'use strict';

(function () {
  const params = new URLSearchParams(location.search);  // the scenes menu sets start=
  // The scenes, in the order the demo plays them (start= takes these names).
  const sceneNames = ['signature', 'title', 'one', 'orbit1', 'three', 'orbit2', 'plasma', 'mandel', 'intro', 'toy',
    'credits'];
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const keysBar = document.getElementById('keys');
  const context = canvas.getContext('2d', { alpha: false });
  const picture = document.createElement('canvas');  // the picture at its own size
  const pictureContext = picture.getContext('2d', { alpha: false });
  const filesFolder = '/spindrel';  // the program's cache files (app/run_web.cpp)

  const state = { scene: '', exited: false, exitCode: null, runs: 0 };
  let messages = [];  // what the program said besides the trace
  let storage = false;  // the files folder is kept in IndexedDB
  let keeping = false;
  let keepAgain = false;

  // --- The command line from the URL --------------------------------------------
  // Every value goes to the program as given, repeated ones too, so that the
  // program refuses what it cannot take with a message and exit code 2; a
  // NUL, which would cut a C string short, is made visible instead.
  function commandLine() {
    const args = ['--trace'];
    const visible = (value) => value.replace(/\0/g, '\uFFFD');
    const options = { seed: '--seed', speed: '--speed', until: '--until', start: '--start-at' };
    for (const [name, option] of Object.entries(options)) {
      for (const value of params.getAll(name)) args.push(option, visible(value));
    }
    for (const value of params.getAll('fast')) args.push('--fast=' + visible(value));  // 0 or 1
    params.getAll('keys').forEach(() => args.push('--keys', 'keys'));  // written before the program starts
    for (const value of params.getAll('hashes')) if (value === '1') args.push('--frame-hashes', hashesFile);
    return args;
  }
  const hashesFile = '/frame.hashes';  // hashes=1: every refresh's hashes, for tests

  // --- Storage --------------------------------------------------------------------
  // The files folder lives in IndexedDB when the browser lets the page have
  // it; otherwise in memory for this visit, and the demo computes its images
  // again each time. A file the program finishes (fsync) is put into
  // IndexedDB then; a failure there (storage full or gone) is not the
  // program's: it carries on with the folder in memory.
  let idbfs = null;
  let folderMount = null;

  function openStorage() {
    const FS = Module.FS;
    FS.mkdir(filesFolder);
    try {
      idbfs = FS.filesystems && FS.filesystems.IDBFS;
      if (!idbfs || !window.indexedDB) return;
      const quiet = Object.assign({}, idbfs, {
        syncfs: (mount, populate, done) => {
          if (!storage) return done(null);
          keepFiles();
          done(null);
        },
      });
      FS.mount(quiet, {}, filesFolder);
      folderMount = FS.lookupPath(filesFolder).node.mount;
    } catch (e) {
      idbfs = null;
      return;
    }
    Module.addRunDependency('storage');
    try {
      idbfs.syncfs(folderMount, true, (err) => {
        storage = !err;
        Module.removeRunDependency('storage');
      });
    } catch (e) {
      storage = false;
      Module.removeRunDependency('storage');
    }
  }

  // Puts the files folder into IndexedDB. The program goes on meanwhile, so a
  // file it renames while the folder is read makes one attempt fail; a few
  // failures in a row (storage full or gone) end the attempts for this visit.
  let failures = 0;
  function keepFiles() {
    if (!storage) return;
    if (keeping) {
      keepAgain = true;
      return;
    }
    keeping = true;
    const finished = (err) => {
      keeping = false;
      if (err) {
        failures += 1;
        if (failures >= 3) storage = false;
        else setTimeout(keepFiles, 100);
      } else {
        failures = 0;
      }
      if (keepAgain) {
        keepAgain = false;
        keepFiles();
      }
    };
    try {
      idbfs.syncfs(folderMount, false, finished);
    } catch (e) {
      finished(e);
    }
  }

  // --- The picture ------------------------------------------------------------------
  // 4:3 in the largest box the page has, scaled sharply as in the window: a
  // whole multiple of the picture by repeating points, then smoothly to the
  // box.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const vw = document.documentElement.clientWidth;
    // The touch keys, when shown, keep the bottom of the page.
    const keysHeight = keysBar.offsetHeight;
    stage.style.bottom = keysHeight + 'px';
    const vh = Math.max(1, document.documentElement.clientHeight - keysHeight);
    const width = Math.max(1, Math.min(vw, (vh * 4) / 3));
    const height = (width * 3) / 4;
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    if (crtLayout(width, height, ratio)) return;
    const kx = Math.max(1, Math.floor((width * ratio) / picture.width));
    const ky = Math.max(1, Math.floor((height * ratio) / picture.height));
    if (canvas.width !== picture.width * kx || canvas.height !== picture.height * ky) {
      canvas.width = picture.width * kx;
      canvas.height = picture.height * ky;
    }
    present();
  }

  function present() {
    if (crt.on) return;  // the look has the canvas
    context.imageSmoothingEnabled = false;
    context.drawImage(picture, 0, 0, canvas.width, canvas.height);
  }

  // The program hands over each new picture as it is shown (a view of its
  // memory); the page puts the latest one on the canvas once per display
  // frame, so a picture the display would never show costs nothing.
  let drawn = false;
  let pending = null;
  function draw(at, width, height) {
    if (!crt.started) {
      crt.started = true;  // a run's first picture: its host takes the look
      if (crt.wanted) queueMicrotask(applyLook);  // once the program waits
    }
    if (!drawn) {
      drawn = true;
      performance.mark('spindrel-first-picture');  // for bench/web_figures.mjs
    }
    if (pending === null) requestAnimationFrame(drawPending);
    pending = { at, width, height };
  }

  function drawPending() {
    if (pending === null) return;  // a new run began meanwhile
    const { at, width, height } = pending;
    pending = null;
    const sizeChanged = picture.width !== width || picture.height !== height;
    if (sizeChanged) {
      picture.width = width;
      picture.height = height;
    }
    const rgba = new Uint8ClampedArray(Module.HEAPU8.buffer, at, width * height * 4);
    pictureContext.putImageData(new ImageData(rgba, width, height), 0, 0);
    if (sizeChanged) layout();
    else present();
  }

  // --- The CRT look ------------------------------------------------------------------
  // With look=crt (or the button beside fullscreen) the program draws the
  // picture as a VGA monitor showed it, at the canvas's own size in device
  // pixels (src/picture/crt_look.h), and hands over the areas that changed;
  // they are put on the canvas as they are, never scaled. Where the canvas
  // has fewer than 800 device rows the look gives way to the sharp picture.
  const crt = {
    wanted: params.get('look') === 'crt', on: false, started: false, size: null, areas: [], frame: null, noted: false,
  };
  // A new run has a new host, without the look until its first picture.
  function lookForNewRun() {
    crt.on = false;
    crt.started = false;
    crt.frame = null;
    crt.areas = [];
  }
  const lookButton = document.getElementById('look');
  // The canvas's box in device pixels as the browser lays it out, where it
  // says (devicePixelContentBoxSize); otherwise, or where that disagrees
  // with the device pixel ratio (Chromium's device emulation gives the
  // screen's own scale), the CSS size times the ratio.
  const devicePixelBox = typeof ResizeObserverEntry === 'function' &&
    'devicePixelContentBoxSize' in ResizeObserverEntry.prototype;
  if (devicePixelBox) {
    new ResizeObserver((entries) => {
      const entry = entries[entries.length - 1];
      const box = entry.devicePixelContentBoxSize[0];
      const css = entry.contentBoxSize[0];
      const ratio = window.devicePixelRatio || 1;
      const agrees = Math.abs(box.inlineSize - css.inlineSize * ratio) <= 1 &&
        Math.abs(box.blockSize - css.blockSize * ratio) <= 1;
      crt.size = agrees ? [box.inlineSize, box.blockSize]
        : [Math.round(css.inlineSize * ratio), Math.round(css.blockSize * ratio)];
      applyLook();
    }).observe(canvas, { box: 'device-pixel-content-box' });
  }

  // Called by layout(): true when the look has the canvas.
  function crtLayout(width, height, ratio) {
    if (!devicePixelBox) {
      const size = [Math.round(width * ratio), Math.round(height * ratio)];
      const changed = !crt.size || size[0] !== crt.size[0] || size[1] !== crt.size[1];
      crt.size = size;
      if (changed && crt.wanted && crt.started) applyLook();
    }
    return crt.on;
  }

  function applyLook() {
    lookButton.setAttribute('aria-pressed', String(crt.wanted));
    if (!Module.calledRun || !crt.started) return;  // again at the run's first picture
    if (crt.wanted && crt.size) {
      const [width, height] = crt.size;
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;  // black until the program's rows come
        canvas.height = height;
      }
      crt.areas = [];
      crt.on = true;  // the program hands over its picture at once
      crt.on = Module._spindrel_look(1, width, height) === 1;
      if (!crt.on && !crt.noted) {
        crt.noted = true;
        console.info(`spindrel: the canvas is ${height} device pixels high; the CRT look needs 800: drawing it sharp`);
      }
    } else if (crt.on) {
      crt.on = false;
      Module._spindrel_look(0, 0, 0);
    }
    if (!crt.on) layout();
  }

  // The program's picture at the canvas's size is new in these areas (x, y,
  // width, height each); they are put at the next display frame.
  function drawAreas(at, width, height, areasAt, count) {
    if (!crt.on) return;
    const areas = new Int32Array(Module.HEAPU8.buffer, areasAt, 4 * count);
    for (let i = 0; i < 4 * count; i += 4) crt.areas.push(areas.slice(i, i + 4));
    if (crt.frame === null) requestAnimationFrame(putAreas);
    crt.frame = { at, width, height };
  }

  function putAreas() {
    const { at, width, height } = crt.frame;
    const areas = crt.areas;
    crt.frame = null;
    crt.areas = [];
    if (!crt.on || canvas.width !== width || canvas.height !== height) return;
    const image = new ImageData(new Uint8ClampedArray(Module.HEAPU8.buffer, at, width * height * 4), width, height);
    for (const [x, y, w, h] of areas) context.putImageData(image, 0, 0, x, y, w, h);
  }

  lookButton.addEventListener('click', () => {
    crt.wanted = !crt.wanted;
    applyLook();
    canvas.focus();
  });
  lookButton.setAttribute('aria-pressed', String(crt.wanted));

  // --- Keys, taps and controls -----------------------------------------------------
  function key(code, mods) {
    if (!Module.calledRun || state.exited || !/^[A-Za-z0-9]{1,31}$/.test(code)) return 0;
    // Module's exports are called directly: the program may be asleep in a
    // wait, where ccall would take over its wake-up.
    const at = Module._spindrel_key_code();
    const bytes = heap();
    for (let i = 0; i < code.length; ++i) bytes[at + i] = code.charCodeAt(i);
    bytes[at + code.length] = 0;
    return Module._spindrel_key(mods);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  // Keys typed while the page's own controls (buttons, links, the text
  // field) have the focus stay with them.
  function forControl(target) {
    return target instanceof HTMLButtonElement || target instanceof HTMLInputElement ||
      target instanceof HTMLAnchorElement;
  }

  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && !scenesMenu.hidden) {
      closeScenes();
      event.preventDefault();
      return;
    }
    if (forControl(event.target)) return;
    const mods = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
      (event.getModifierState && event.getModifierState('CapsLock') ? 8 : 0) |
      (event.getModifierState && event.getModifierState('NumLock') ? 16 : 0);
    const taken = key(event.code, mods);
    if (taken === 2) toggleFullscreen();
    if (taken !== 0) event.preventDefault();
  });

  function touched() {
    if (!document.body.classList.contains('touch')) {
      document.body.classList.add('touch');
      layout();
    }
  }

  canvas.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'touch') {
      touched();
      if (state.scene === 'intro' && !state.exited) {
        event.preventDefault();  // the canvas does not take the focus back
        typing.focus();  // the phone's keyboard
        return;
      }
      canvas.focus();
      key('Space', 0);  // a tap moves waiting scenes on
      return;
    }
    canvas.focus();
  });
  canvas.addEventListener('dblclick', toggleFullscreen);
  document.getElementById('fullscreen').addEventListener('click', () => {
    toggleFullscreen();
    canvas.focus();
  });
  document.getElementById('esc').addEventListener('click', () => {
    key('Escape', 0);
    canvas.focus();
  });

  // The touch keys: a key for each button; pressing one leaves the focus
  // where it was (the text field keeps the phone's keyboard up).
  for (const button of keysBar.querySelectorAll('button[data-code]')) {
    button.addEventListener('pointerdown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      key(button.dataset.code, 0);
      if (button.dataset.code === 'Enter') clearTyping();
    });
  }

  // The text field of the introduction page: what is typed into it (by the
  // phone's keyboard, however it edits the field) goes to the PC as the
  // keys that make the same line: Backspaces for what went, then the new
  // characters, each as the key of a US PC keyboard that types it.
  const typing = document.getElementById('typing');
  const keyRows = [
    ['`1234567890-=', '~!@#$%^&*()_+', ['Backquote', 'Digit1', 'Digit2', 'Digit3', 'Digit4', 'Digit5', 'Digit6',
      'Digit7', 'Digit8', 'Digit9', 'Digit0', 'Minus', 'Equal']],
    ['qwertyuiop[]\\', 'QWERTYUIOP{}|', ['KeyQ', 'KeyW', 'KeyE', 'KeyR', 'KeyT', 'KeyY', 'KeyU', 'KeyI', 'KeyO', 'KeyP',
      'BracketLeft', 'BracketRight', 'Backslash']],
    ["asdfghjkl;'", 'ASDFGHJKL:"', ['KeyA', 'KeyS', 'KeyD', 'KeyF', 'KeyG', 'KeyH', 'KeyJ', 'KeyK', 'KeyL', 'Semicolon',
      'Quote']],
    ['zxcvbnm,./ ', 'ZXCVBNM<>? ', ['KeyZ', 'KeyX', 'KeyC', 'KeyV', 'KeyB', 'KeyN', 'KeyM', 'Comma', 'Period', 'Slash',
      'Space']],
  ];
  const keyOfChar = new Map();
  for (const [plain, shifted, codes] of keyRows) {
    codes.forEach((code, i) => {
      keyOfChar.set(plain[i], [code, 0]);
      if (!keyOfChar.has(shifted[i])) keyOfChar.set(shifted[i], [code, 1]);
    });
  }
  let typed = '';
  function clearTyping() {
    typing.value = '';
    typed = '';
  }
  typing.addEventListener('input', () => {
    const now = typing.value;
    let same = 0;
    while (same < typed.length && same < now.length && typed[same] === now[same]) ++same;
    for (let i = typed.length; i > same; --i) key('Backspace', 0);
    for (const ch of now.slice(same)) {
      const k = keyOfChar.get(ch);
      if (k) key(k[0], k[1]);
    }
    typed = now;
  });
  typing.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      key('Enter', 0);
      clearTyping();
    } else if (event.key === 'Backspace' && typing.value === '') {
      key('Backspace', 0);
    }
  });

  // What the keys mean follows the scene the program shows: the text field
  // and Enter on the introduction page (it waits for a line), the palettes,
  // a new line and Esc in the toy; elsewhere a tap is Space and Esc quits.
  function setMode(mode) {
    if (document.body.dataset.mode === mode) return;
    document.body.dataset.mode = mode;
    if (mode !== 'intro') {
      if (document.activeElement === typing) canvas.focus();
      clearTyping();
    }
    layout();
  }

  // --- The scenes menu ----------------------------------------------------------------
  // Beside the fullscreen control: each scene restarts the demo there; its
  // link (the page's address with start=SCENE) can be copied.
  const scenesButton = document.getElementById('scenes-button');
  const scenesMenu = document.getElementById('scenes');
  const sceneList = document.getElementById('scene-list');
  const linkBox = document.getElementById('scene-link');
  const linkField = document.getElementById('link');

  function linkTo(scene) {
    const p = new URLSearchParams(params);
    p.set('start', scene);
    return location.href.replace(/[?#].*$/, '') + '?' + p.toString();
  }

  function openScenes() {
    scenesMenu.hidden = false;
    scenesButton.setAttribute('aria-expanded', 'true');
    const current = sceneList.querySelector(`button[data-scene="${state.scene}"]`) || sceneList.querySelector('button');
    current.focus();
  }
  function closeScenes() {
    scenesMenu.hidden = true;
    linkBox.hidden = true;
    scenesButton.setAttribute('aria-expanded', 'false');
    canvas.focus();
  }

  async function copyLink(scene) {
    const link = linkTo(scene);
    linkBox.hidden = false;
    document.getElementById('link-label').textContent = `A link to ${scene}:`;
    linkField.value = link;
    linkField.focus();
    linkField.select();
    let copied = false;
    try {
      await navigator.clipboard.writeText(link);
      copied = true;
    } catch (e) {
      try {
        copied = document.execCommand('copy');
      } catch (e2) {
        copied = false;
      }
    }
    document.getElementById('copied').textContent = copied ? 'Copied.' : 'Copy it from the field.';
  }

  for (const scene of sceneNames) {
    const item = document.createElement('li');
    const play = document.createElement('button');
    play.textContent = scene;
    play.dataset.scene = scene;
    play.title = `Play from ${scene}`;
    play.addEventListener('click', () => {
      closeScenes();
      params.set('start', scene);
      try {
        history.replaceState(null, '', linkTo(scene));
      } catch (e) {
        // A page opened from a file may not change its address.
      }
      restart();
    });
    const link = document.createElement('a');
    link.textContent = 'copy link';
    link.href = linkTo(scene);
    link.title = `Copy the link to ${scene}`;
    link.dataset.scene = scene;
    link.addEventListener('click', (event) => {
      event.preventDefault();
      copyLink(scene);
    });
    item.append(play, link);
    sceneList.append(item);
  }
  scenesButton.addEventListener('click', () => (scenesMenu.hidden ? openScenes() : closeScenes()));
  canvas.addEventListener('pointerdown', () => {
    if (!scenesMenu.hidden) closeScenes();
  }, true);

  document.getElementById('again').addEventListener('click', () => restart());
  window.addEventListener('resize', layout);
  window.addEventListener('pagehide', keepFiles);
  document.addEventListener('fullscreenchange', layout);
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) document.body.classList.add('touch');

  // --- The end ---------------------------------------------------------------------
  function ended(code) {
    state.exited = true;
    state.exitCode = code;
    setMode('');
    keepFiles();
    if (restartWanted) {
      // The program returns from main after this; it runs again then.
      restartWanted = false;
      setTimeout(runProgram, 0);
      return;
    }
    document.getElementById('message').textContent = messages.join('\n');
    document.getElementById('end').classList.add('shown');
    document.getElementById('again').focus();
  }

  // The program again in this page, with the page's parameters as they are
  // now (a scene chosen from the menu sets start=) and the cache files as
  // the last run left them. A run still going is ended first (at its next
  // refresh), as closing a window ends it.
  let restartWanted = false;
  function restart() {
    if (!Module.calledRun) return;
    if (!state.exited) {
      restartWanted = true;
      Module._spindrel_stop();
      return;
    }
    runProgram();
  }

  // Runs main with the command line from the page's parameters. Each run
  // starts with the stack as the first found it, since a run's arguments
  // stay on it.
  let stackTop = null;
  function runProgram() {
    if (stackTop === null) stackTop = Module.stackSave();
    else Module.stackRestore(stackTop);
    state.scene = '';
    state.exited = false;
    state.exitCode = null;
    state.runs += 1;
    messages = [];
    pending = null;
    lookForNewRun();
    document.getElementById('end').classList.remove('shown');
    document.getElementById('message').textContent = '';
    const FS = Module.FS;
    FS.chdir('/');  // where a program starts (the last run went into the files folder)
    if (params.has('keys')) FS.writeFile('/keys', params.get('keys'));
    try {
      FS.unlink(hashesFile);
    } catch (e) {
      // none yet
    }
    canvas.focus();
    Module.callMain(commandLine());
  }

  // A task queued behind whatever the page has waiting, without the delay a
  // timer has: the fast mode's way of letting the page run.
  const channel = new MessageChannel();
  const waiting = [];
  channel.port1.onmessage = () => waiting.shift()();
  function nextTask() {
    return new Promise((resolve) => {
      waiting.push(resolve);
      channel.port2.postMessage(0);
    });
  }

  function nextFrame() {
    return new Promise((resolve) => requestAnimationFrame(resolve));
  }

  // --- The program --------------------------------------------------------------
  window.Module = {
    noInitialRun: true,  // the page runs main itself (runProgram), and again on "Play again"
    preRun: [openStorage],
    postRun: [runProgram],
    print: (line) => {
      console.log(line);
      if (line.startsWith('Runtime error')) messages.push(line);
    },
    printErr: (line) => {
      console.log(line);  // the trace, as the program prints it
      // A message quoting a huge URL parameter is cut to what can be read.
      if (!line.startsWith('trace ')) messages.push(line.length > 500 ? line.slice(0, 500) + '…' : line);
    },
    page: {
      draw,
      drawAreas,
      hidden: () => document.hidden,
      scene: (name) => {
        state.scene = name;
        setMode(name);
      },
      keepFiles,
      nextTask,
      nextFrame,
      ended,
    },
  };
  // The one-file page: the WebAssembly is in the page, gzipped, in base64.
  const embedded = document.getElementById('spindrel-wasm');
  if (embedded) {
    Module.instantiateWasm = (imports, receive) => {
      const text = atob(embedded.textContent.trim());
      const packed = new Uint8Array(text.length);
      for (let i = 0; i < text.length; ++i) packed[i] = text.charCodeAt(i);
      const unpacked = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
      new Response(unpacked).arrayBuffer()
        .then((bytes) => WebAssembly.instantiate(bytes, imports))
        .then((result) => receive(result.instance))
        .catch((e) => {
          messages.push(`This browser cannot run the demo: ${e}`);
          ended(1);
        });
      return {};
    };
  }

  // --- The script interface --------------------------------------------------------
  function heap() { return Module.HEAPU8; }

  window.spindrel = {
    version() {
      return Module._spindrel_version ? Module.UTF8ToString(Module._spindrel_version()) : null;
    },
    state() {
      const seconds = Module.calledRun ? Module._spindrel_seconds() : 0;
      return { scene: state.scene, seconds, exited: state.exited, exitCode: state.exitCode, runs: state.runs };
    },
    // hashes=1: the run's hash lines, as --frame-hashes writes them, once it
    // ended; null before.
    frameHashes() {
      if (!state.exited) return null;
      try {
        return Module.FS.readFile(hashesFile, { encoding: 'utf8' });
      } catch (e) {
        return null;
      }
    },
    picture() {
      const at = Module.calledRun ? Module._spindrel_picture() : 0;
      if (!at) return null;
      const bytes = heap();
      const textMode = new Int32Array(bytes.buffer, at, 1)[0] !== 0;
      if (textMode) {
        const start = at + 4 + 64000 + 768;
        let end = start;
        while (bytes[end] !== 0) ++end;
        const lines = Array.from(bytes.subarray(start, end), (b) => String.fromCharCode(b)).join('').split('\n');
        return { text: lines.slice(0, 25) };
      }
      return {
        width: 320,
        height: 200,
        indices: bytes.slice(at + 4, at + 4 + 64000),
        palette: bytes.slice(at + 4 + 64000, at + 4 + 64000 + 768),
      };
    },
  };

  layout();
  canvas.focus();
})();
