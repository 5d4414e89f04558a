// Runs before main: the manifests the page fetched are put into /assets, and
// the settings folder is mounted from IndexedDB and read back before the
// game reads it.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/assets');
  FS.writeFile('/assets/sprites.manifest', twofoldPage.manifests.sprites);
  FS.writeFile('/assets/fonts.manifest', twofoldPage.manifests.fonts);
  FS.mkdir('/settings');
  try {
    FS.mount(IDBFS, {}, '/settings');
  } catch (e) {
    twofoldPage.note('Your progress cannot be saved in this browser.');
    return;
  }
  addRunDependency('twofold-settings');
  FS.syncfs(true, function (err) {
    if (err) twofoldPage.note('Your saved progress could not be read; the game starts afresh.');
    removeRunDependency('twofold-settings');
  });
});
