// Lighthouse (from npm) on the release site at its mobile profile (a
// mid-range phone on a slow link, simulated): the page has a paint it can
// time, and its accessibility and best-practice audits pass. The figures go
// to build-web/lighthouse-report.txt beside the site's size report.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { serve } = require('./server.js');
const g = require('./game.js');

test('Lighthouse at the mobile profile times the page and passes its accessibility and best practices', { timeout: 180000 }, async () => {
  const { default: lighthouse } = await import('lighthouse');
  const chromeLauncher = await import('chrome-launcher');
  const server = await serve(path.join(g.ROOT, 'build-web/site'));
  // As root, as CI runs, Chromium starts only without its sandbox.
  const chrome = await chromeLauncher.launch({ chromePath: g.chromiumPath(), chromeFlags: ['--headless', '--no-first-run', '--no-sandbox'] });
  let lhr;
  try {
    ({ lhr } = await lighthouse(server.url, {
      port: chrome.port, output: 'json', logLevel: 'error',
      onlyCategories: ['performance', 'accessibility', 'best-practices'],
    }));
  } finally {
    await chrome.kill();
    await server.close();
  }
  const score = (c) => lhr.categories[c].score;
  const ms = (a) => (lhr.audits[a].numericValue === undefined ? 'none' : Math.round(lhr.audits[a].numericValue) + ' ms');
  const lines = [
    `Lighthouse ${lhr.lighthouseVersion}, ${lhr.configSettings.formFactor} profile, ${lhr.configSettings.throttlingMethod} throttling`,
    `  performance ${score('performance')}, accessibility ${score('accessibility')}, best practices ${score('best-practices')}`,
    `  first contentful paint ${ms('first-contentful-paint')}, largest contentful paint ${ms('largest-contentful-paint')}`,
    `  total blocking time ${ms('total-blocking-time')}, speed index ${ms('speed-index')}, cumulative layout shift ${lhr.audits['cumulative-layout-shift'].numericValue.toFixed(3)}`,
  ];
  const lcp = lhr.audits['largest-contentful-paint-element'];
  const node = lcp && lcp.details && lcp.details.items && lcp.details.items[0] && lcp.details.items[0].items && lcp.details.items[0].items[0];
  if (node && node.node) lines.push('  largest contentful paint: ' + node.node.snippet);
  const failed = Object.values(lhr.audits).filter((a) => a.score === 0 && a.scoreDisplayMode === 'binary').map((a) => a.id);
  if (failed.length) lines.push('  failed audits: ' + failed.join(', '));
  fs.writeFileSync(path.join(g.ROOT, 'build-web/lighthouse-report.txt'), lines.join('\n') + '\n');
  console.log(lines.join('\n'));
  assert.equal(lhr.runtimeError, undefined, JSON.stringify(lhr.runtimeError));
  assert.equal(typeof score('performance'), 'number', 'no performance score: nothing the page paints could be timed');
  assert.equal(typeof lhr.audits['largest-contentful-paint'].numericValue, 'number');
  assert.ok(score('accessibility') >= 0.95, 'accessibility ' + score('accessibility') + ': ' + failed.join(', '));
  assert.ok(score('best-practices') >= 0.95, 'best practices ' + score('best-practices') + ': ' + failed.join(', '));
  // The performance score is a timing, which a shared machine moves from run
  // to run: it is reported above, never asserted.
});
