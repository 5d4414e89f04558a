// What a screen reader hears on a board, in Chromium: the live region says
// what each move did (the merges, the new tile and where, the score, or
// "Nothing moved"), and R and the "Read the board" button read the board row
// by row.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const g = require('./game.js');

let env;
before(async () => { env = await g.start(); });
after(async () => { if (env) await env.close(); });

const ARROWS = { right: 'ArrowRight', left: 'ArrowLeft', up: 'ArrowUp', down: 'ArrowDown' };
const said = (page) => page.evaluate(() => document.getElementById('status').textContent.replace(/\u00a0$/, ''));
const waitSaid = (page, done) =>
  page.waitForFunction((src) => new Function('t', 'return ' + src)(document.getElementById('status').textContent.replace(/\u00a0$/, '')),
    done, { timeout: 10000 });

test('the live region tells each move on the 4x4 board and reads the board', async () => {
  const context = await env.browser.newContext(g.DESKTOP);
  const page = await g.open(context, env.url + '?seed=7');
  await g.until(page, (s) => s.screen === 'rm_game', 15000);
  await g.frames(page, 45);
  const key = async (k, n = 3) => { await page.keyboard.press(k); return g.frames(page, n); };
  await key('Tab');
  await key('Enter', 45);
  await key('Tab');
  await key('Tab');
  await key('Enter');
  await g.until(page, (t) => t.screen === 'rm_game_4', 10000);
  await g.frames(page, 20);
  assert.match(await said(page), /^4 by 4 board/);

  let stillSeen = false, movedSeen = false;
  for (let i = 0; i < 12 && !(stillSeen && movedSeen); ++i) {
    const s = await g.state(page);
    const board = g.cells(s);
    // A direction that changes nothing when there is one (and one was not
    // tried yet), else one that moves.
    const still = Object.keys(g.SWIPES).find((d) => !g.afterMove(board, ...g.SWIPES[d].d).moved);
    if (still && !stillSeen) {
      await page.evaluate(() => { document.getElementById('status').textContent = ''; });
      await key(ARROWS[still], 20);
      await waitSaid(page, "t !== ''");
      assert.equal(await said(page), 'Nothing moved. Score ' + s.globals.nmb + '.');
      stillSeen = true;
      continue;
    }
    const dir = g.movingDirection(board);
    assert.ok(dir, 'the board is stuck');
    const m = await g.move(page, { swipe: () => page.keyboard.press(ARROWS[dir]) }, dir);
    assert.equal(g.checkMove(m.before, m.after, dir), null);
    await waitSaid(page, "t.startsWith('Moved ')");
    const text = await said(page);
    const want = g.afterMove(g.cells(m.before), ...g.SWIPES[dir].d);
    const got = g.cells(m.after);
    const fresh = got.findIndex((c, j) => c.shown && want.values[j] === 0);
    const merges = [];
    // Each merge by its value; a merged cell holds a value its cell did not
    // hold before and no single tile of its line brought.
    const re = /(\d+) and \1 merged into (\d+) at row (\d), column (\d)\./g;
    for (let r; (r = re.exec(text)); ) {
      const cell = (Number(r[3]) - 1) * 4 + Number(r[4]) - 1;
      assert.equal(want.values[cell], Number(r[2]), 'merge said at cell ' + cell + ': ' + text);
      merges.push(Number(r[2]));
    }
    assert.equal(merges.reduce((a, b) => a + b, 0), want.points, 'merges said: ' + text);
    const place = 'row ' + (Math.floor(fresh / 4) + 1) + ', column ' + ((fresh % 4) + 1);
    assert.ok(text.startsWith('Moved ' + dir + '.'), text);
    assert.ok(text.endsWith(' New ' + got[fresh].value + ' at ' + place + '. Score ' + m.after.globals.nmb + '.'), text);
    movedSeen = true;
  }
  assert.ok(movedSeen && stillSeen, 'no move that changed nothing in 12 moves');

  // R reads the board, row by row.
  const s = await g.state(page);
  const rows = [0, 1, 2, 3].map((r) => 'Row ' + (r + 1) + ': ' +
    g.cells(s).slice(r * 4, r * 4 + 4).map((c) => (c.blocked ? 'wall' : c.shown ? String(c.value) : 'empty')).join(', ') + '.');
  const reading = rows.join(' ') + ' Score ' + s.globals.nmb + '.';
  await key('r');
  await waitSaid(page, "t.startsWith('Row 1:')");
  assert.equal(await said(page), reading);
  // The button for touch screen readers, found by its name.
  await page.evaluate(() => { document.getElementById('status').textContent = ''; });
  await page.getByRole('button', { name: 'Read the board' }).dispatchEvent('click');
  await waitSaid(page, "t.startsWith('Row 1:')");
  assert.equal(await said(page), reading);
  assert.deepEqual(page.errors, []);
  await context.close();
});
