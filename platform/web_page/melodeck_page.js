// SPDX-License-Identifier: GPL-3.0-or-later
// The page's side of the web backend (platform/web.cpp): the canvas, the
// pointer and keys as input events, the speaker as a WebAudio square wave,
// the files in the browser's storage (IndexedDB under the home folder),
// uploads and downloads, the browser's locks, leaving and the end screen.
'use strict';

(function () {
  const W = 640, H = 350;
  const HOME = '/home/web_user';
  const canvas = document.getElementById('screen');
  const ctx = canvas.getContext('2d', { alpha: false });
  canvas.width = W;
  canvas.height = H;

  // ---- input ----
  const EV_MOVE = 1, EV_BUTTON = 2, EV_KEY = 3, EV_TEXT = 4, EV_RESIZE = 5, EV_EXPOSE = 7;
  const events = [];
  let wake = null;
  function push(ev) {
    events.push(ev);
    melodeck.idleSince = null;
    melodeck.idlePolls = 0;
    if (wake) {
      const w = wake;
      wake = null;
      w();
    }
  }

  // The pointer in screen pixels of the 640 x 350 picture, with the
  // fraction the scaled canvas gives: the program rounds it down.
  function screenPoint(e) {
    const r = canvas.getBoundingClientRect();
    return [(e.clientX - r.left) * W / r.width, (e.clientY - r.top) * H / r.height];
  }
  canvas.addEventListener('pointermove', (e) => {
    const [x, y] = screenPoint(e);
    push([EV_MOVE, x, y]);
  });
  const buttonOf = { 0: 0, 2: 1, 1: 2 };
  function button(e, down) {
    const b = buttonOf[e.button];
    if (b === undefined) return;
    e.preventDefault();
    startAudio();
    const [x, y] = screenPoint(e);
    if (down) canvas.setPointerCapture(e.pointerId);
    push([EV_BUTTON, x, y, b, down ? 1 : 0]);
  }
  canvas.addEventListener('pointerdown', (e) => button(e, true));
  canvas.addEventListener('pointerup', (e) => button(e, false));
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());

  // The key names of platform/keymap.h.
  const K = {
    Enter: 1, Escape: 2, Backspace: 3, Tab: 4, ArrowLeft: 5, ArrowRight: 6, ArrowUp: 7, ArrowDown: 8,
    Home: 9, End: 10, PageUp: 11, PageDown: 12, Insert: 13, Delete: 14,
  };
  const K_F1 = 15, K_CHAR = 27;
  const M_SHIFT = 1, M_CTRL = 2, M_ALT = 4;
  // The unshifted character of a key by its place on the keyboard.
  const codeChars = {
    Minus: '-', Equal: '=', BracketLeft: '[', BracketRight: ']', Semicolon: ';', Quote: "'",
    Backquote: '`', Backslash: '\\', Comma: ',', Period: '.', Slash: '/', Space: ' ',
  };
  function placeChar(code) {
    if (/^Key[A-Z]$/.test(code)) return code.charCodeAt(3) + 32;
    if (/^Digit[0-9]$/.test(code)) return code.charCodeAt(5);
    return codeChars[code] ? codeChars[code].charCodeAt(0) : 0;
  }
  window.addEventListener('keydown', (e) => {
    if (ended) return;
    startAudio();
    const altGr = e.getModifierState && e.getModifierState('AltGraph');
    const alt = e.altKey && !altGr;
    const mods = (e.shiftKey ? M_SHIFT : 0) | (e.ctrlKey ? M_CTRL : 0) | (alt ? M_ALT : 0);
    let name = K[e.key] || 0;
    const f = /^F([1-9]|1[0-2])$/.exec(e.key);
    if (f) name = K_F1 + Number(f[1]) - 1;
    if (name) {
      push([EV_KEY, name, 0, mods]);
    } else if ((e.ctrlKey || alt) && !altGr) {
      const ch = placeChar(e.code);
      if (!ch) return;
      push([EV_KEY, K_CHAR, ch, mods]);
    } else if ([...e.key].length === 1) {
      push([EV_TEXT, e.key.codePointAt(0)]);
    } else {
      return;
    }
    e.preventDefault();
  });

  // The canvas at whole-number scales of device pixels, as large as fits.
  function resized() {
    const dpr = window.devicePixelRatio || 1;
    push([EV_RESIZE, Math.floor(window.innerWidth * dpr), Math.floor(window.innerHeight * dpr)]);
  }
  window.addEventListener('resize', resized);
  document.addEventListener('visibilitychange', () => push([EV_EXPOSE]));

  // ---- audio ----
  let audio = null, osc = null, gain = null, offset = null;
  const VOLUME = 0.12, LATENCY = 0.03;
  // Made at the first press: browsers start sound only from a user's action.
  function startAudio() {
    if (audio) return;
    const AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return;
    audio = new AC();
    osc = audio.createOscillator();
    osc.type = 'square';
    gain = audio.createGain();
    gain.gain.value = 0;
    osc.connect(gain).connect(audio.destination);
    osc.start();
  }

  // ---- files ----
  // What this tab changes in the home folder is written to the browser's
  // storage path by path, and what it removes is taken out: the files
  // another tab stored meanwhile (its saves, its autosaved copy and lock)
  // stay as they are, as on a disk two editors share.
  const changed = new Set();
  let storing = false;
  const offered = [];
  function userFile(path) {
    if (!path.startsWith(HOME + '/')) return false;
    const rest = path.slice(HOME.length + 1);
    const base = rest.slice(rest.lastIndexOf('/') + 1);
    return !rest.startsWith('.local/') && !rest.startsWith('.config/') && !base.startsWith('.') &&
      !base.endsWith('.bak');
  }
  function absolute(p) {
    const parts = [];
    for (const part of (p.startsWith('/') ? p : Module.FS.cwd() + '/' + p).split('/')) {
      if (part === '..') parts.pop();
      else if (part && part !== '.') parts.push(part);
    }
    return '/' + parts.join('/');
  }
  function touch(path) {
    if (path === HOME || path.startsWith(HOME + '/')) changed.add(path);
  }
  // The paths in a folder, the folder first.
  function tree(path) {
    const FS = Module.FS, out = [path];
    try {
      if (FS.isDir(FS.stat(path).mode))
        for (const n of FS.readdir(path))
          if (n !== '.' && n !== '..') out.push(...tree(path + '/' + n));
    } catch (e) { /* gone */ }
    return out;
  }
  const whenStored = [];
  function store() {
    if (!storing && !changed.size) while (whenStored.length) whenStored.shift()(null);
    if (storing || !changed.size) return;
    storing = true;
    const IDBFS = Module.IDBFS;
    const paths = [...changed].filter((p) => p !== HOME).sort();
    changed.clear();
    const done = (err) => {
      storing = false;
      if (err) console.warn('melodeck: the files could not be stored', err);
      store();
    };
    IDBFS.getDB(HOME, (err, db) => {
      if (err) return done(err);
      const tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      const st = tx.objectStore(IDBFS.DB_STORE_NAME);
      for (const p of paths)
        IDBFS.loadLocalEntry(p, (gone, entry) => {
          if (gone) IDBFS.removeRemoteEntry(st, p, () => {});
          else IDBFS.storeRemoteEntry(st, p, entry, () => {});
        });
      tx.oncomplete = () => done(null);
      tx.onabort = () => done(tx.error || 'aborted');
    });
  }
  function stored() {
    return !storing && !changed.size;
  }
  function offer(name, bytes) {
    offered.push({ name, size: bytes.length });
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }
  function offerFile(path) {
    try {
      offer(path.slice(path.lastIndexOf('/') + 1), Module.FS.readFile(path));
    } catch (e) {
      console.warn('melodeck: cannot offer ' + path, e);
    }
  }
  // Every change of a file or folder is noted; a file that a save put in
  // place is offered as a download too.  An fsync writes what this tab
  // changed, not the whole folder as the tab has it.
  function watchFiles(FS) {
    const IDBFS = Module.IDBFS, syncfs = IDBFS.syncfs;
    IDBFS.syncfs = function (mount, populate, callback) {
      if (populate) return syncfs.apply(this, arguments);
      whenStored.push(callback);
      store();
    };
    const written = new Set();
    const open = FS.open, close = FS.close, rename = FS.rename, unlink = FS.unlink, mkdir = FS.mkdir,
      rmdir = FS.rmdir;
    FS.open = function (path, flags) {
      const stream = open.apply(this, arguments);
      if (typeof path === 'string' && (stream.flags & (3 | 64)) !== 0 && stream.path) touch(stream.path);
      return stream;
    };
    FS.close = function (stream) {
      const path = stream.path, wrote = (stream.flags & 3) !== 0, fd = stream.fd;
      const r = close.apply(this, arguments);
      releaseLock(fd);
      if (wrote && path) {
        touch(path);
        if (userFile(path)) written.add(path);
      }
      return r;
    };
    FS.rename = function (from, to) {
      const before = tree(absolute(from));
      const r = rename.apply(this, arguments);
      before.forEach(touch);
      const path = absolute(to);
      tree(path).forEach(touch);
      if (userFile(path)) written.add(path);
      return r;
    };
    for (const [name, f] of [['unlink', unlink], ['mkdir', mkdir], ['rmdir', rmdir]])
      FS[name] = function (path) {
        const r = f.apply(this, arguments);
        touch(absolute(path));
        return r;
      };
    return written;
  }
  let written = null;

  // ---- the browser's locks, for the editors' lock files ----
  // A lock goes with the file's descriptor, as flock's does: closing it
  // releases the lock.  The browser releases it a moment later; asking for
  // the same one again waits for that, so a lock this tab let go is free
  // for this tab at once, as on the desktop.
  const held = new Map();        // fd -> { name, done, finished }
  const releasing = new Map();   // name -> promise of the release
  function releaseLock(fd) {
    const h = held.get(fd);
    if (!h) return;
    held.delete(fd);
    releasing.set(h.name, h.finished);
    h.finished.then(() => {
      if (releasing.get(h.name) === h.finished) releasing.delete(h.name);
    });
    h.done();
  }

  // ---- upload: a file input and drag and drop ----
  function upload(files) {
    let n = 0;
    for (const file of files) {
      file.arrayBuffer().then((buf) => {
        const dir = Module.FS.cwd();
        const path = (dir === '/' ? '' : dir) + '/' + file.name.replace(/[\/\0]/g, '_');
        Module.FS.writeFile(path, new Uint8Array(buf));
        touch(absolute(path));
        status('Uploaded ' + file.name + ' to ' + dir + '.');
        if (++n === files.length) store();
      });
    }
  }
  const input = document.getElementById('upload');
  input.addEventListener('change', () => {
    upload([...input.files]);
    input.value = '';
  });
  window.addEventListener('dragover', (e) => e.preventDefault());
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    if (e.dataTransfer && e.dataTransfer.files.length) upload([...e.dataTransfer.files]);
  });
  function status(text) {
    document.getElementById('status').textContent = text;
  }

  // ---- leaving ----
  let ended = false;
  window.addEventListener('beforeunload', (e) => {
    // the title starts with * while the melody has unsaved changes
    if (!ended && document.title.startsWith('*')) {
      e.preventDefault();
      e.returnValue = '';
    }
  });

  // ---- the backend's calls ----
  const stats = { firstFrame: 0, frames: [] };
  let lastYieldChannel = null;
  const melodeck = {
    tabNumber: 2 + Math.floor(Math.random() * 0x3ffffffd),
    stats,
    offered,
    pointer: null,   // the pointer's spot on the canvas, null while hidden
    putRows(ptr, y0, n, px, py) {
      melodeck.pointer = px < 0 ? null : [px, py];
      const rows = new Uint8ClampedArray(Module.HEAPU8.buffer, ptr, n * W * 4);
      ctx.putImageData(new ImageData(rows.slice(), W, n), 0, y0);
      const t = performance.now();
      if (!stats.firstFrame) stats.firstFrame = t;
      stats.frames.push(t);
      if (stats.frames.length > 1000) stats.frames.shift();
    },
    setScale(a, b) {
      const dpr = window.devicePixelRatio || 1;
      canvas.style.width = (W * a / dpr) + 'px';
      canvas.style.height = (H * b / dpr) + 'px';
    },
    nextEvent(ptr) {
      const ev = events.shift();
      if (!ev) return 0;
      const f = Module.HEAPF64;
      for (let i = 0; i < 8; i++) f[(ptr >> 3) + i] = i < ev.length ? ev[i] : 0;
      return 1;
    },
    // The program waits for input since this moment, and has polled this
    // many times since (null and 0 while it works, or has input to take).
    idleSince: null,
    idlePolls: 0,
    polled(idle) {
      if (!idle || events.length) {
        melodeck.idleSince = null;
        melodeck.idlePolls = 0;
      } else if (!melodeck.idlePolls++) {
        melodeck.idleSince = performance.now();
      }
    },
    wait(ms) {
      if (events.length) return Promise.resolve();
      return new Promise((resolve) => {
        const t = setTimeout(() => {
          wake = null;
          resolve();
        }, ms);
        wake = () => {
          clearTimeout(t);
          resolve();
        };
      });
    },
    // A message comes back at once, without the clamping of nested timers.
    yieldNow() {
      if (!lastYieldChannel) lastYieldChannel = new MessageChannel();
      return new Promise((resolve) => {
        lastYieldChannel.port1.onmessage = () => resolve();
        lastYieldChannel.port2.postMessage(0);
      });
    },
    // A tone change at the program's time callerMs: it sounds that long
    // after the last one as the program counted it, LATENCY after the
    // first (or after one that came too late to keep its place).
    tone(hz, callerMs) {
      if (!audio) return;
      let when = callerMs / 1000 + offset;
      if (offset === null || when < audio.currentTime + 0.002) {
        offset = audio.currentTime + LATENCY - callerMs / 1000;
        when = callerMs / 1000 + offset;
      }
      if (hz) osc.frequency.setValueAtTime(hz, when);
      gain.gain.setValueAtTime(hz ? VOLUME : 0, when);
    },
    title(t) {
      document.title = t;
    },
    printed(ptr, n) {
      const bytes = Module.HEAPU8.slice(ptr, ptr + n);
      melodeck.printerBytes = bytes;
      offer('melodeck.prn', bytes);
    },
    storeFiles() {
      if (written && written.size) {
        for (const path of written) offerFile(path);
        written.clear();
      }
      store();
    },
    end(status) {
      ended = true;
      return new Promise((resolve) => {
        const show = () => {
          document.getElementById('ended').hidden = false;
          melodeck.endStatus = status;
          // the program stays suspended here: nothing is left to run
        };
        const wait = () => (stored() ? show() : (store(), setTimeout(wait, 20)));
        wait();
        void resolve;
      });
    },
    lock(fd, name, release) {
      if (release) {
        releaseLock(fd);
        return Promise.resolve(0);
      }
      if (held.has(fd) || !navigator.locks) return Promise.resolve(0);
      const prior = releasing.get(name) || Promise.resolve();
      return prior.then(() => new Promise((resolve) => {
        let finished = null;
        finished = navigator.locks.request('melodeck:' + name, { ifAvailable: true }, (lock) => {
          if (!lock) {
            resolve(-1);
            return undefined;
          }
          resolve(0);
          // held until the file is closed or unlocked
          return new Promise((done) => held.set(fd, { name, done, finished }));
        }).catch(() => undefined);
      }));
    },
  };

  window.Module = {
    melodeck,
    canvas,
    noInitialRun: false,
    preRun: [
      () => {
        const FS = Module.FS;
        Module.ENV.HOME = HOME;
        try { FS.mkdir(HOME); } catch (e) { /* made by the runtime */ }
        FS.mount(Module.IDBFS, {}, HOME);
        FS.chdir(HOME);
        Module.addRunDependency('melodeck-files');
        FS.syncfs(true, (err) => {
          if (err) console.warn('melodeck: the stored files could not be read', err);
          written = watchFiles(FS);
          Module.removeRunDependency('melodeck-files');
        });
      },
    ],
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
  };
  resized();
  melodeck.upload = upload;
})();
