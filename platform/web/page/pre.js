// Runs before main: the manifests the page fetched are put into /assets, and
// the settings folder the page read from IndexedDB into /settings.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/assets');
  FS.writeFile('/assets/sprites.manifest', twofoldPage.manifests.sprites);
  FS.writeFile('/assets/fonts.manifest', twofoldPage.manifests.fonts);
  twofoldPage.restoreSettings();
});
