// SPDX-License-Identifier: GPL-3.0-or-later
// Figures of the web page in headless chromium: the sizes of melodeck.wasm
// and melodeck.js (raw and gzipped), page load to the first frame, key and
// press to the changed canvas (median and p95, measured in the page with
// performance.now and requestAnimationFrame), and the tab's main-thread
// time while the editor waits, over 10 s (chromium's Performance metrics).
//   NODE_PATH=build-web/npm/node_modules node tools/measure/measure-web.js build-web/page
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const root = process.argv[2] || 'build-web/page';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function quantile(v, q) {
  const s = v.slice().sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
}

async function main() {
  for (const f of ['melodeck.wasm', 'melodeck.js']) {
    const b = fs.readFileSync(path.join(root, f));
    console.log(`${f}: ${b.length} bytes, ${zlib.gzipSync(b, { level: 9 }).length} gzipped`);
  }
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
  const args = process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
  const page = await browser.newPage();

  const loads = [];
  for (let i = 0; i < 7; i++) {
    await page.goto(url);
    await page.waitForFunction(() => window.Module && Module.melodeck.stats.firstFrame > 0);
    loads.push(await page.evaluate(() => Module.melodeck.stats.firstFrame));
  }
  console.log(`page load to first frame: median ${quantile(loads, 0.5).toFixed(1)} ms, ` +
    `max ${Math.max(...loads).toFixed(1)} ms (${loads.length} loads, served from this machine)`);

  const waitIdle = () => page.waitForFunction(() => Module.melodeck.idlePolls >= 20, { polling: 10 });
  await page.keyboard.press('Enter');
  await waitIdle();
  await page.keyboard.press('Enter');
  await waitIdle();
  const at = async (x, y) => {
    const r = await page.evaluate(() => {
      const b = document.getElementById('screen').getBoundingClientRect();
      return [b.left, b.top, b.width, b.height];
    });
    return [r[0] + (x + 0.5) * r[2] / 640, r[1] + (y + 0.5) * r[3] / 350];
  };
  const click = async (x, y) => {
    const [a, b] = await at(x, y);
    await page.mouse.move(a, b);
    await waitIdle();
    await page.mouse.down();
    await waitIdle();
    await page.mouse.up();
    await waitIdle();
  };
  // three quarter notes, then the pointer off the staff
  await click(95, 245);
  for (const y of [86, 94, 102]) await click(300, y);
  await click(400, 320);

  // From the event's time to the rows put on the canvas, and to the frame
  // that shows them.
  await page.evaluate(() => {
    const m = Module.melodeck, put = m.putRows;
    m.lat = { t0: 0, put: [], frame: [] };
    const start = (e) => { m.lat.t0 = e.timeStamp; m.lat.seen = false; };
    window.addEventListener('keydown', start, true);
    document.getElementById('screen').addEventListener('pointerdown', start, true);
    m.putRows = function () {
      put.apply(this, arguments);
      const l = m.lat;
      if (l.t0 && !l.seen) {
        l.seen = true;
        const t0 = l.t0;
        l.put.push(performance.now() - t0);
        requestAnimationFrame(() => l.frame.push(performance.now() - t0));
      }
    };
  });
  for (let i = 0; i < 40; i++) {
    await page.keyboard.press(i % 2 ? 'ArrowRight' : 'ArrowLeft');
    await waitIdle();
  }
  const keys = await page.evaluate(() => Module.melodeck.lat);
  await page.evaluate(() => { Module.melodeck.lat.put = []; Module.melodeck.lat.frame = []; });
  const [fx, fy] = await at(44, 5);
  await page.mouse.move(fx, fy);
  await waitIdle();
  for (let i = 0; i < 30; i++) {
    await page.mouse.down();
    await waitIdle();
    await page.mouse.up();
    await waitIdle();
  }
  const presses = await page.evaluate(() => Module.melodeck.lat);
  for (const [what, l] of [['key', keys], ['press', presses]])
    console.log(`${what} to canvas: median ${quantile(l.put, 0.5).toFixed(1)} ms, p95 ${quantile(l.put, 0.95).toFixed(1)} ms; ` +
      `to the frame that shows it: median ${quantile(l.frame, 0.5).toFixed(1)} ms, p95 ${quantile(l.frame, 0.95).toFixed(1)} ms ` +
      `(${l.put.length} of them)`);

  const cdp = await page.target().createCDPSession();
  await cdp.send('Performance.enable');
  const metric = async () => {
    const m = (await cdp.send('Performance.getMetrics')).metrics;
    const get = (n) => m.find((x) => x.name === n).value;
    return { task: get('TaskDuration'), script: get('ScriptDuration'), t: get('Timestamp') };
  };
  await sleep(3000);
  const a = await metric();
  await sleep(10000);
  const b = await metric();
  const span = b.t - a.t;
  console.log(`idle tab: main thread busy ${(100 * (b.task - a.task) / span).toFixed(2)} % ` +
    `(script ${(100 * (b.script - a.script) / span).toFixed(2)} %) over ${span.toFixed(1)} s`);
  await browser.close();
  server.close();
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
