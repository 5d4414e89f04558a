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

module.exports = { webkit, hasWebKit };
