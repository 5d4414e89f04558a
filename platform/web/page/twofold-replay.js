// The replay of the last game and the page's details that offer it. Loaded
// after the first frame (or with the error screen), so the first frame never
// waits for it.
//
// The game records its run in memory (the module's twofold_replay() gives
// the text so far); this script keeps it when the page is hidden or closed,
// when no frame is drawn, and never during play, in the page's
// localStorage ("twofold-replay"), not in the settings' IndexedDB:
// - a page being closed finishes a synchronous write; an IndexedDB
//   transaction begun then is dropped with the page (so in Chromium);
// - the settings copy puts the whole folder and deletes what is not in it;
//   the replay (the recorder stops it at 4 MiB, under the 5 MB browsers give
//   localStorage) stays out of that transaction, and a failed write of it
//   never touches the progress.
'use strict';
(function () {
  const KEY = 'twofold-replay';
  const page = window.twofoldPage;

  // This tab's run so far, or null where the game does not run here (it has
  // not started, or it stopped for another tab).
  function current() {
    if (page.stopped || !window.Module || !Module._twofold_replay) return null;
    return UTF8ToString(Module._twofold_replay()) || null;
  }

  let kept = null;  // the text kept last, so an unchanged run is not written again
  function keep() {
    const text = current();
    if (!text || text === kept) return;
    try {
      localStorage.setItem(KEY, text);
      kept = text;
    } catch (e) {
      console.warn('twofold: the replay is not kept (' + e + ')');
    }
  }
  document.addEventListener('visibilitychange', () => { if (document.hidden) keep(); });
  window.addEventListener('pagehide', keep);

  // The text the download gives: this tab's run, else the one kept last.
  function last() {
    const text = current();
    if (text) return text;
    try {
      return localStorage.getItem(KEY);
    } catch (_) {
      return null;
    }
  }

  // The page's details: the version, and the replay as a file.
  const details = document.createElement('details');
  details.id = 'about';
  details.innerHTML = '<summary>Details</summary><p></p><p><a download="replay.txt"' +
    ' href="#">The replay of your last game</a></p><p>Send it with a report of what went wrong:' +
    ' the game plays it again exactly.</p>';
  details.querySelector('p').textContent = document.title + ' ' + page.version.split('\n')[0];
  const link = details.querySelector('a');
  const style = document.createElement('style');
  style.textContent = '#about { position: fixed; right: 8px; bottom: 8px; max-width: 18em; font-size: 13px; color: #5b574f; overflow-wrap: anywhere; ' +
    'user-select: text; -webkit-user-select: text; } #about summary { cursor: pointer; padding: 4px 8px; } ' +
    '#about[open] { padding: 4px 12px; background: #fff; border-radius: 8px; box-shadow: 0 2px 8px rgba(0, 0, 0, 0.2); } ' +
    '#about p { margin: 6px 0; } #about a { color: #006666; font-weight: bold; }';
  document.head.appendChild(style);
  document.body.appendChild(details);

  let url = '';
  function offer(text) {
    if (url) URL.revokeObjectURL(url);
    url = text ? URL.createObjectURL(new Blob([text], { type: 'text/plain' })) : '';
    link.href = url || '#';
    // Named as the replay names itself: twofold-replay.txt.
    if (text) link.download = text.slice(0, text.indexOf(' ')) + '.txt';
    link.toggleAttribute('aria-disabled', !text);
    link.textContent = text ? 'The replay of your last game' : 'No game played yet';
  }
  details.addEventListener('toggle', () => { if (details.open) offer(last()); });
  // The run as it is at the tap (the details may have been open a while).
  link.addEventListener('click', (e) => {
    const text = current();
    if (text) {
      offer(text);
      keep();
    } else if (!url) {
      e.preventDefault();
    }
  });
  page.replay = { keep, last };  // for tests
})();
