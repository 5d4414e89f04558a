// WebKitGTK (Debian's gir1.2-webkit2-4.1) driven by webkit.py under Xvfb,
// for the tests and the slow-link measurement.
'use strict';
const path = require('node:path');
const { spawnSync, execFile } = require('node:child_process');

const DRIVER = path.join(__dirname, 'webkit.py');
const hasWebKit = () => spawnSync('/usr/bin/python3', ['-c', "import gi; gi.require_version('WebKit2', '4.1')"]).status === 0
  && spawnSync('sh', ['-c', 'command -v xvfb-run']).status === 0;

// Opens `url` in a fresh WebKit view, waits for `mark` and `after` seconds
// more; resolves with the page's marks.
// With `script` (the body of an async function run in the page after that),
// resolves with { marks, value: what it returned }.
function webkit(url, { mark = 'twofold-first-frame', after = 0, timeout = 60, env = {}, script } = {}) {
  return new Promise((resolve, reject) => {
    execFile('xvfb-run', ['-a', '/usr/bin/python3', DRIVER, url, mark, String(after), String(timeout), ...(script ? [script] : [])],
      { env: { ...process.env, ...env }, timeout: (timeout + 30) * 1000 }, (err, stdout) => {
        const line = stdout.trim().split('\n').pop();
        try {
          const r = JSON.parse(line);
          if (!r.ok) throw new Error(r.error || 'no ' + mark);
          resolve(script ? { marks: r.marks, value: r.value } : r.marks);
        } catch (e) {
          reject(new Error('webkit.py: ' + (err || e) + '\n' + stdout.slice(-2000)));
        }
      });
  });
}

// A browser's tabs in WebKitGTK (webkit.py --tabs under Xvfb): tabs opened
// with `open(url)` share IndexedDB, Web Locks and BroadcastChannel, and only
// the one in front is shown. Each tab has the few calls of a Playwright page
// that the shared scenarios use (evaluate, waitForFunction, bringToFront,
// click, keyboard.press, waitForTimeout, close). `errors` gets the pages'
// console errors.
function webkitTabs() {
  const { spawn } = require('node:child_process');
  const child = spawn('xvfb-run', ['-a', '/usr/bin/python3', DRIVER, '--tabs'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const waiting = new Map();
  const errors = [];
  let next = 0, rest = '', ended = null;
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    const lines = (rest + chunk).split('\n');
    rest = lines.pop();
    for (const line of lines) {
      if (line.startsWith('@twofold ')) {
        const r = JSON.parse(line.slice(9));
        const w = waiting.get(r.id);
        waiting.delete(r.id);
        if (r.ok) w.resolve(r.value);
        else w.reject(new Error('WebKit: ' + r.error));
      } else if (line.startsWith('@error ')) errors.push(line.slice(7));
    }
  });
  child.on('exit', (code) => {
    ended = new Error('webkit.py --tabs ended (' + code + ')');
    for (const w of waiting.values()) w.reject(ended);
    waiting.clear();
  });
  const send = (msg) => new Promise((resolve, reject) => {
    if (ended) return reject(ended);
    const id = next++;
    waiting.set(id, { resolve, reject });
    child.stdin.write(JSON.stringify({ id, ...msg }) + '\n');
  });
  const pause = (ms) => new Promise((r) => setTimeout(r, ms));

  class Tab {
    constructor(tab) {
      this.tab = tab;
      this.keyboard = {
        // The page takes its keys from window's keydown.
        press: (key) => this.evaluate((key) => {
          for (const type of ['keydown', 'keyup']) window.dispatchEvent(new KeyboardEvent(type, { key, bubbles: true, cancelable: true }));
        }, key),
      };
    }
    // `fn` is run in the page with `arg`; resolves with what it returns (JSON).
    evaluate(fn, arg) {
      return send({ op: 'eval', tab: this.tab, script: `const v = await (${fn})(${JSON.stringify(arg)}); return v === undefined ? null : v;` });
    }
    async waitForFunction(fn, { timeout = 30000 } = {}) {
      for (const end = Date.now() + timeout; ;) {
        if (await this.evaluate(fn).catch(() => false)) return;
        if (Date.now() > end) throw new Error('timed out waiting for ' + fn);
        await pause(50);
      }
    }
    bringToFront() { return send({ op: 'front', tab: this.tab }); }
    // As a browser's click: waits for the navigation it starts, if any, to load.
    async click(selector) {
      const [before] = await send({ op: 'loads', tab: this.tab });
      await this.evaluate((s) => { document.querySelector(s).click(); }, selector);
      for (let end = Date.now() + 300; ;) {
        const [started, finished] = await send({ op: 'loads', tab: this.tab });
        if (started > before) end = Infinity;
        if (started > before && finished === started) return;
        if (Date.now() > end) return;
        await pause(20);
      }
    }
    waitForTimeout(ms) { return pause(ms); }
    close() { return send({ op: 'close', tab: this.tab }); }
  }

  return {
    errors,
    open: async (url) => new Tab(await send({ op: 'open', url })),
    close: () => new Promise((resolve) => {
      if (ended) return resolve();
      child.on('exit', resolve);
      child.stdin.end();
    }),
  };
}

module.exports = { webkit, webkitTabs, hasWebKit };
