// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's web page in headless chromium, driven by the scripts the
// headless runner takes: every step a real pointer or key event of the
// browser.  Each shot of the page's canvas must be the runner's shot of the
// same script pixel for pixel (the pointer's own square left out: the
// runner's shots have no pointer), and the files the page saved, or
// printed, the runner's byte for byte.  Then the browser's storage: saved
// files survive a reload, and an autosaved copy is offered for recovery
// once its tab is closed, never while it is open.
//   node web_test.js PAGE_DIR MELODECK_HEADLESS SCRIPTS_DIR WORK_DIR
// (WEB_TEST_ONLY=NAME.txt runs that script alone before the storage checks.)
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const { execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');

const [pageDir, headless, scriptsDir, workDir] = process.argv.slice(2);
const W = 640, H = 350;
const HOME = '/home/web_user';
let failures = 0;

function fail(what) {
  failures++;
  console.log('FAIL: ' + what);
}

function sleep(ms) {
  return new Promise((r) => setTimeout(r, ms));
}

// ---- the page, served on this machine only ----
function serve(root) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(req.url.split('?')[0]);
    const file = path.join(root, name === '/' ? 'index.html' : path.normalize(name).replace(/^(\.\.[/\\])+/, ''));
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404);
        res.end();
        return;
      }
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      res.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// ---- the runner's side ----
function runHeadless(name, text) {
  const dir = path.join(workDir, 'headless-' + name);
  fs.rmSync(dir, { recursive: true, force: true });
  for (const d of ['home', 'config', 'state', 'shots']) fs.mkdirSync(path.join(dir, d), { recursive: true });
  fs.writeFileSync(path.join(dir, 'script.txt'), text);
  const env = { ...process.env, HOME: path.join(dir, 'home'), XDG_CONFIG_HOME: path.join(dir, 'config'),
    XDG_STATE_HOME: path.join(dir, 'state'), MELODECK_PAPER: 'a4' };
  execFileSync(headless, ['--printer', path.join(dir, 'printer.prn'), '--tones', path.join(dir, 'tones.txt'),
    '--shots', path.join(dir, 'shots'),
    path.join(dir, 'script.txt')], { cwd: path.join(dir, 'home'), env, stdio: ['ignore', 'ignore', 'inherit'] });
  return dir;
}

// ---- the page's side ----
const keyNames = {
  enter: 'Enter', esc: 'Escape', space: 'Space', backspace: 'Backspace', tab: 'Tab', del: 'Delete',
  ins: 'Insert', home: 'Home', end: 'End', left: 'ArrowLeft', right: 'ArrowRight', up: 'ArrowUp', down: 'ArrowDown',
};

// The key presses of one script key name, as puppeteer names them.
function pressesOf(name) {
  const low = name.toLowerCase();
  if (name.length === 1) return { mods: [], key: name };
  if (keyNames[low]) return { mods: [], key: keyNames[low] };
  if (/^f([1-9]|10)$/.test(low)) return { mods: [], key: 'F' + low.slice(1) };
  if (low === 'ctrl+up') return { mods: ['Control'], key: 'ArrowUp' };
  if (low === 'ctrl+down') return { mods: ['Control'], key: 'ArrowDown' };
  if (low === 'ctrl+shift+z') return { mods: ['Control', 'Shift'], key: 'KeyZ' };
  const c = /^ctrl\+([a-z])$/.exec(low);
  if (c) return { mods: ['Control'], key: 'Key' + c[1].toUpperCase() };
  throw new Error('unknown key ' + name);
}

// A tab whose canvas is scaled 2 x 3 on a display of 1.25 device pixels a
// CSS pixel: a screen pixel is 1.6 x 2.4 CSS pixels, so the pointer lands
// on the right pixel only when converted exactly.
async function newTab(where) {
  const page = await where.newPage();
  await page.setViewport({ width: 1500, height: 1100, deviceScaleFactor: 1.25 });
  return page;
}

class PageRun {
  constructor(page) {
    this.page = page;
  }

  async start(url) {
    await this.page.goto(url);
    await this.page.waitForFunction(() => window.Module && Module.melodeck && Module.melodeck.stats.firstFrame > 0,
      { timeout: 30000 });
    await this.settled();
  }

  // Until the program has taken all input and waits for more.
  async settled() {
    await this.page.waitForFunction(() => {
      const m = Module.melodeck;
      return m.idlePolls >= 20 && performance.now() - m.idleSince > 40;
    }, { timeout: 60000, polling: 10 });
  }

  // Where the page drew the pointer (null: hidden).
  pointer() {
    return this.page.evaluate(() => Module.melodeck.pointer);
  }

  async point(x, y) {
    const r = await this.page.evaluate(() => {
      const b = document.getElementById('screen').getBoundingClientRect();
      return { left: b.left, top: b.top, width: b.width, height: b.height };
    });
    // the middle of the screen pixel, on a canvas scaled by any factor
    return [r.left + (x + 0.5) * r.width / W, r.top + (y + 0.5) * r.height / H];
  }

  async step(line) {
    const words = line.trim().split(/\s+/);
    const cmd = words[0];
    const m = this.page.mouse, k = this.page.keyboard;
    if (cmd === 'move' || cmd === 'click') {
      const [x, y] = await this.point(Number(words[1]), Number(words[2]));
      await m.move(x, y);
      if (cmd === 'click') {
        await this.settled();
        await m.down();
        await this.settled();
        await m.up();
      }
    } else if (cmd === 'down') {
      await m.down();
    } else if (cmd === 'up') {
      await m.up();
    } else if (cmd === 'key') {
      const p = pressesOf(words[1]);
      for (const mod of p.mods) await k.down(mod);
      await k.press(p.key);
      for (const mod of p.mods.slice().reverse()) await k.up(mod);
    } else if (cmd === 'type') {
      for (const ch of line.trim().slice(5)) {
        await k.press(ch === ' ' ? 'Space' : ch);
        await this.settled();
      }
    } else if (cmd === 'wait') {
      await sleep(Number(words[1]));
    }
    await this.settled();
  }

  // The canvas as RGBA, and the runner's PNG decoded by the browser.
  async canvas() {
    return Buffer.from(await this.page.evaluate(() => {
      const c = document.getElementById('screen');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let s = '';
      for (let i = 0; i < d.length; i += 8192) s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));
      return btoa(s);
    }), 'base64');
  }

  async decodePNG(file) {
    const b64 = fs.readFileSync(file).toString('base64');
    return Buffer.from(await this.page.evaluate(async (b64) => {
      const blob = await (await fetch('data:image/png;base64,' + b64)).blob();
      const img = await createImageBitmap(blob);
      const c = new OffscreenCanvas(img.width, img.height);
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      const d = g.getImageData(0, 0, img.width, img.height).data;
      let s = '';
      for (let i = 0; i < d.length; i += 8192) s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));
      return btoa(s);
    }, b64), 'base64');
  }

  async files() {
    return this.page.evaluate((home) => {
      const out = {};
      for (const n of Module.FS.readdir(home)) {
        const p = home + '/' + n;
        if (n.startsWith('.') || !Module.FS.isFile(Module.FS.stat(p).mode)) continue;
        out[n] = btoa(String.fromCharCode.apply(null, Module.FS.readFile(p)));
      }
      return out;
    }, HOME);
  }
}

// Pixels that differ, outside the pointer's 31 x 31 square around its spot.
function differences(a, b, pointer) {
  if (a.length !== b.length) return { count: -1 };
  let count = 0, first = null;
  for (let y = 0; y < H; y++)
    for (let x = 0; x < W; x++) {
      if (pointer && Math.abs(x - pointer[0]) <= 15 && Math.abs(y - pointer[1]) <= 15) continue;
      const i = 4 * (y * W + x);
      if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) {
        if (!first) first = [x, y];
        count++;
      }
    }
  return { count, first };
}

async function compareScript(browser, url, file) {
  const name = path.basename(file, '.txt');
  const text = fs.readFileSync(file, 'utf8');
  const ran = runHeadless(name, text);
  // a storage of its own, as the runner's folders are its own
  const context = await browser.createBrowserContext();
  const page = await newTab(context);
  const run = new PageRun(page);
  page.on('pageerror', (e) => fail(name + ': page error ' + e.message));
  await run.start(url);
  await page.evaluate(() => {
    const m = Module.melodeck, tone = m.tone;
    m.tones = [];
    m.tone = function (hz) {
      m.tones.push(hz);
      return tone.apply(this, arguments);
    };
  });
  let shots = 0;
  for (const line of text.split('\n')) {
    const t = line.trim();
    if (!t || t.startsWith('#')) continue;
    if (t.startsWith('shot ')) {
      const shot = t.split(/\s+/)[1];
      const want = await run.decodePNG(path.join(ran, 'shots', shot + '.png'));
      const got = await run.canvas();
      const d = differences(got, want, await run.pointer());
      shots++;
      if (d.count !== 0) {
        fs.writeFileSync(path.join(workDir, name + '-' + shot + '.rgba'), got);
        fail(`${name}: shot ${shot}: ${d.count} pixels differ, the first at ${d.first}`);
      }
      continue;
    }
    try {
      await run.step(t);
    } catch (e) {
      throw new Error(`${name}: step '${t}': ${e.message}`);
    }
  }
  // The files the runner saved, in the page's folder, byte for byte.
  const saved = await run.files();
  const home = path.join(ran, 'home');
  for (const n of fs.readdirSync(home)) {
    if (n.startsWith('.')) continue;
    const want = fs.readFileSync(path.join(home, n));
    if (!saved[n]) fail(`${name}: ${n} was not saved in the page`);
    else if (!Buffer.from(saved[n], 'base64').equals(want)) fail(`${name}: ${n} differs from the runner's`);
  }
  for (const n of Object.keys(saved))
    if (!fs.existsSync(path.join(home, n))) fail(`${name}: the page saved ${n}, the runner did not`);
  // Every saved file and every print is offered as a download.
  const offered = await page.evaluate(() => Module.melodeck.offered.map((o) => o.name));
  for (const n of Object.keys(saved))
    if (!offered.includes(n)) fail(`${name}: ${n} was not offered as a download`);
  // The printer's bytes.
  const printed = path.join(ran, 'printer.prn');
  const pageBytes = await page.evaluate(() => Module.melodeck.printerBytes ?
    btoa(String.fromCharCode.apply(null, Module.melodeck.printerBytes)) : null);
  if (fs.existsSync(printed) && fs.statSync(printed).size > 0) {
    if (!pageBytes) fail(`${name}: the page printed nothing`);
    else if (!offered.includes('melodeck.prn')) fail(`${name}: the print was not offered as a download`);
    else if (!Buffer.from(pageBytes, 'base64').equals(fs.readFileSync(printed))) fail(`${name}: the printed bytes differ`);
  } else if (pageBytes) {
    fail(`${name}: the page printed, the runner did not`);
  }
  const scale = await page.evaluate(() => {
    const c = document.getElementById('screen');
    return [c.getBoundingClientRect().width * devicePixelRatio / c.width,
      c.getBoundingClientRect().height * devicePixelRatio / c.height];
  });
  if (scale[0] !== 2 || scale[1] !== 3) fail(`${name}: the canvas is scaled ${scale}, not 2 x 3`);
  // The speaker's tones, in order (their times are the runner's virtual ones).
  const want = fs.readFileSync(path.join(ran, 'tones.txt'), 'utf8').split('\n').filter(Boolean)
    .map((l) => Number(l.split(' ')[1]));
  const tones = await page.evaluate(() => Module.melodeck.tones);
  if (tones.join(' ') !== want.join(' ')) fail(`${name}: the tones are ${tones.join(' ')}, not ${want.join(' ')}`);
  console.log(`${name}: ${shots} shots, ${Object.keys(saved).length} files, ${tones.length} tones compared`);
  return { context, page, run, saved };
}

async function main() {
  fs.mkdirSync(workDir, { recursive: true });
  const server = await serve(pageDir);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const args = ['--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const chromium = execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser']).toString().trim();
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args,
    userDataDir: fs.mkdtempSync(path.join(workDir, 'profile-')) });
  try {
    const scripts = fs.readdirSync(scriptsDir).filter((n) => n.endsWith('.txt')).sort();
    let saving = null;
    if (process.env.WEB_TEST_ONLY) scripts.splice(0, scripts.length, process.env.WEB_TEST_ONLY);
    for (const s of scripts) {
      const r = await compareScript(browser, url, path.join(scriptsDir, s));
      if (Object.keys(r.saved).length && !saving) saving = r;
      else await r.context.close();
    }
    // A reload finds the saved files in the browser's storage.
    if (!saving) {
      fail('no script saved a file');
    } else {
      const before = saving.saved;
      saving.page.on('dialog', (d) => d.accept());   // leaving unsaved changes
      await saving.page.reload();
      await saving.page.waitForFunction(() => Module.melodeck && Module.melodeck.stats.firstFrame > 0);
      const after = await saving.run.files();
      for (const n of Object.keys(before))
        if (after[n] !== before[n]) fail(`after a reload ${n} is ${after[n] ? 'changed' : 'gone'}`);
      console.log('reload: ' + Object.keys(after).length + ' files kept');
      await saving.context.close();
    }
    await recovery(browser, url);
    await uploadAndQuit(browser, url);
  } finally {
    await browser.close();
    server.close();
  }
  if (failures) {
    console.log(failures + ' failures');
    process.exit(1);
  }
  console.log('all passed');
}

// An unsaved melody whose copy was autosaved: a tab that was open before
// and saves meanwhile keeps both the copy and its own file in the storage;
// another tab leaves the copy alone while its own tab is open; once that is
// closed (after the question on leaving), a new tab offers it.
async function recovery(browser, url) {
  // the question comes at the desktop, after the instruction screens
  const intro = ['key Enter', 'key Enter'];
  const ran = runHeadless('recovery-start', 'key Enter\nkey Enter\nshot start\n');
  const startPic = path.join(ran, 'shots', 'start.png');
  const atDesk = async (tab) => {
    const want = await tab.decodePNG(startPic);
    return differences(await tab.canvas(), want, await tab.pointer()).count === 0;
  };

  const first = new PageRun(await newTab(browser));
  await first.start(url);
  for (const s of intro.concat(['click 95 245', 'click 300 86', 'click 400 320'])) await first.step(s);
  const before = new PageRun(await newTab(browser));
  await before.start(url);
  for (const s of intro) await before.step(s);
  // the copy is written once the change is half a minute old
  const state = HOME + '/.local/state/melodeck';
  await first.page.waitForFunction((dir) => {
    try {
      return Module.FS.readdir(dir).some((n) => n.endsWith('.MZK'));
    } catch (e) {
      return false;
    }
  }, { timeout: 60000, polling: 200 }, state);
  await first.settled();
  await sleep(500);   // stored in the browser's storage
  for (const s of ['click 95 245', 'click 300 94', 'click 400 320', 'move 44 5', 'down', 'move 46 35', 'up',
    'key Ctrl+Y', 'type OTHER', 'key Enter']) await before.step(s);
  await sleep(500);

  const second = new PageRun(await newTab(browser));
  await second.start(url);
  for (const s of intro) await second.step(s);
  if (!(await atDesk(second))) fail('a second tab offers the copy of the tab that is still open');
  await second.page.close();

  // Leaving a tab with unsaved changes asks first.
  let asked = false;
  first.page.on('dialog', (d) => {
    asked = d.type() === 'beforeunload';
    d.accept();
  });
  const closed = new Promise((r) => first.page.once('close', r));
  await first.page.close({ runBeforeUnload: true });
  await Promise.race([closed, sleep(5000)]);
  if (!asked) fail('leaving a tab with unsaved changes does not ask');
  await sleep(300);

  const third = new PageRun(await newTab(browser));
  await third.start(url);
  const files = await third.files();
  if (!files['OTHER.MZK']) fail('the file another tab saved is not in the storage');
  for (const s of intro) await third.step(s);
  if (await atDesk(third)) fail('the copy of a closed tab is not offered for recovery');
  await third.page.close();
  await before.page.close();
  console.log('recovery: checked');
}

// A file put into the page's file input lands in the current folder as it
// is; Quit shows the sign-off, then the end screen, with no error.
async function uploadAndQuit(browser, url) {
  // storage of its own: no copy of the tabs before is offered there
  const context = await browser.createBrowserContext();
  const page = await newTab(context);
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  const run = new PageRun(page);
  await run.start(url);
  const file = path.join(workDir, 'UPLOADED.MZK');
  const bytes = Buffer.from([0x01, 0x02, 0x00, 0x04, 0x03, 0x00, 0x00]);
  fs.writeFileSync(file, bytes);
  await (await page.$('#upload')).uploadFile(file);
  await page.waitForFunction((p) => Module.FS.analyzePath(p).exists, {}, HOME + '/UPLOADED.MZK');
  const got = Buffer.from(await page.evaluate((p) => Array.from(Module.FS.readFile(p)), HOME + '/UPLOADED.MZK'));
  if (!got.equals(bytes)) fail('the uploaded file differs from the one given');

  for (const s of ['key Enter', 'key Enter', 'move 44 5', 'down', 'move 46 65', 'up']) await run.step(s);
  await page.keyboard.press('y');
  await page.waitForFunction(() => !document.getElementById('ended').hidden, { timeout: 20000 });
  const status = await page.evaluate(() => Module.melodeck.endStatus);
  if (status !== 0) fail('Quit ended with status ' + status);
  if (errors.length) fail('Quit: page errors: ' + errors.join('; '));
  console.log('upload and quit: checked');
  await context.close();
}

main().catch((e) => {
  console.log('FAIL: ' + (e && e.stack ? e.stack : e));
  process.exit(1);
});
