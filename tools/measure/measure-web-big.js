// SPDX-License-Identifier: GPL-3.0-or-later
// Printing and exporting a tune of about 60,000 items in the web page and in
// the desktop build (the headless runner, whole-process time with and
// without the command, best of 3).  In the page the time runs from the
// Enter that starts the job to the printer's bytes, or the exported file,
// being offered.
//   NODE_PATH=build-web/npm/node_modules node tools/measure/measure-web-big.js build-web/page build/bin/melodeck-headless
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');

const [root, headless] = process.argv.slice(2);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'melodeck-big-'));
const tune = path.join(work, 'BIG.MZK');
execFileSync('python3', [path.join(__dirname, 'tunes.py'), 'barred', '60000', tune]);

const open = ['key Enter', 'key Enter', 'move 44 5', 'down', 'move 46 15', 'up', 'key Ctrl+Y', 'type BIG', 'key Enter'];
const jobs = {
  print: ['move 44 5', 'down', 'move 46 55', 'up', 'type Big tune', 'key Enter'],
  'export to MIDI': ['move 44 5', 'down', 'move 46 35', 'up', 'key Ctrl+Y', 'type BIG.mid', 'key Enter'],
};

function desktop(steps) {
  const dir = fs.mkdtempSync(path.join(work, 'run-'));
  fs.copyFileSync(tune, path.join(dir, 'BIG.MZK'));
  const script = path.join(dir, 's.txt');
  fs.writeFileSync(script, steps.join('\n') + '\nwait 100\n');
  const env = { ...process.env, HOME: dir, XDG_CONFIG_HOME: path.join(dir, 'c'), XDG_STATE_HOME: path.join(dir, 's') };
  let best = Infinity;
  for (let i = 0; i < 3; i++) {
    const t0 = process.hrtime.bigint();
    execFileSync(headless, ['--printer', path.join(dir, 'out.prn'), script], { cwd: dir, env, stdio: 'ignore' });
    best = Math.min(best, Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return best;
}

async function main() {
  const base = desktop(open);
  const desk = {};
  for (const [what, steps] of Object.entries(jobs)) desk[what] = desktop(open.concat(steps)) - base;

  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  const server = http.createServer((req, res) => {
    const file = path.join(root, req.url === '/' ? 'index.html' : req.url.split('?')[0]);
    fs.readFile(file, (err, data) => {
      res.writeHead(err ? 404 : 200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      res.end(err ? undefined : data);
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true,
    args: process.getuid() === 0 ? ['--no-sandbox'] : [] });
  for (const [what, steps] of Object.entries(jobs)) {
    let best = Infinity;
    for (let i = 0; i < 3; i++) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.goto(url);
      await page.waitForFunction(() => window.Module && Module.melodeck.stats.firstFrame > 0);
      await (await page.$('#upload')).uploadFile(tune);
      await page.waitForFunction(() => Module.FS.analyzePath('/home/web_user/BIG.MZK').exists);
      const idle = () => page.waitForFunction(() => Module.melodeck.idlePolls >= 20, { polling: 5, timeout: 600000 });
      const at = async (x, y) => {
        const r = await page.evaluate(() => {
          const b = document.getElementById('screen').getBoundingClientRect();
          return [b.left, b.top, b.width, b.height];
        });
        return [r[0] + (x + 0.5) * r[2] / 640, r[1] + (y + 0.5) * r[3] / 350];
      };
      const all = open.concat(steps);
      await idle();
      for (let s = 0; s < all.length; s++) {
        const w = all[s].split(' ');
        const last = s === all.length - 1;
        if (last)
          await page.evaluate(() => {
            const m = Module.melodeck;
            m.jobDone = 0;
            window.addEventListener('keydown', (e) => { m.jobStart = e.timeStamp; }, { capture: true, once: true });
            const printed = m.printed, offered = m.offered.push.bind(m.offered);
            m.printed = function () { printed.apply(this, arguments); m.jobDone = performance.now(); };
            m.offered.push = (o) => { if (/\.mid$/.test(o.name)) m.jobDone = performance.now(); return offered(o); };
          });
        if (w[0] === 'move') {
          const [x, y] = await at(Number(w[1]), Number(w[2]));
          await page.mouse.move(x, y);
        } else if (w[0] === 'down') await page.mouse.down();
        else if (w[0] === 'up') await page.mouse.up();
        else if (w[0] === 'type') {
          for (const ch of all[s].slice(5)) {
            await page.keyboard.press(ch === ' ' ? 'Space' : ch);
            await idle();
          }
        } else if (w[1] === 'Ctrl+Y') {
          await page.keyboard.down('Control');
          await page.keyboard.press('KeyY');
          await page.keyboard.up('Control');
        } else await page.keyboard.press(w[1]);
        if (!last) await idle();
      }
      await page.waitForFunction(() => Module.melodeck.jobDone > 0, { polling: 5, timeout: 600000 });
      best = Math.min(best, await page.evaluate(() => Module.melodeck.jobDone - Module.melodeck.jobStart));
      await context.close();
    }
    console.log(`${what} of 60,000 items: page ${best.toFixed(0)} ms, desktop ${desk[what].toFixed(0)} ms ` +
      `(${(best / desk[what]).toFixed(2)} x)`);
  }
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
