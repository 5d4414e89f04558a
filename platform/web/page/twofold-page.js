// The page around the game: loads the images and fonts, starts the game's
// module, keeps the canvas at the device's real pixels, turns pointer and key
// events into the game's input, draws what the game asks for (platform/web/
// web_main.cpp decides where), plays its sounds and stores its settings.
'use strict';

var twofoldPage = (function () {
  const canvas = document.getElementById('game');
  const noteBox = document.getElementById('note');
  const params = new URLSearchParams(location.search);
  const ctx = canvas.getContext('2d', { alpha: false });

  const spriteNames = [];         // id: sprite name
  const images = new Map();       // sprite name: decoded SVG image
  const fontFamilies = [];        // id: CSS font family
  const fontFiles = new Map();    // font name: CSS family loaded for it
  const rasters = new Map();      // "id:steps:WxH": canvas
  const tints = new Map();        // raster key and colour: canvas
  const metrics = new Map();      // "font:px": {ascent, skip}
  const kTintsKept = 256;
  let firstFrame = true;

  function note(text) {
    noteBox.textContent = text;
    noteBox.hidden = false;
  }
  function fail(text) {
    note(text);
    canvas.hidden = true;
  }

  // --- drawing ------------------------------------------------------------

  function raster(id, steps, w, h) {
    const key = id + ':' + steps + ':' + w + 'x' + h;
    let c = rasters.get(key);
    if (c) return [c, key];
    const img = images.get(spriteNames[id]);
    if (!img) return [null, key];
    c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    // The SVG is drawn as vectors at exactly this size, both axes filled.
    c.getContext('2d').drawImage(img, 0, 0, w, h);
    rasters.set(key, c);
    return [c, key];
  }

  // The raster with every colour channel multiplied by the tint's, as a
  // colour-modulated texture is drawn on the desktop.
  function tinted(src, key, r, g, b) {
    const tkey = key + '#' + r + ',' + g + ',' + b;
    let c = tints.get(tkey);
    if (c) return c;
    if (tints.size >= kTintsKept) tints.clear();
    c = document.createElement('canvas');
    c.width = src.width;
    c.height = src.height;
    const cc = c.getContext('2d', { willReadFrequently: true });
    cc.drawImage(src, 0, 0);
    const data = cc.getImageData(0, 0, c.width, c.height);
    const p = data.data;
    for (let i = 0; i < p.length; i += 4) {
      p[i] = (p[i] * r) / 255;
      p[i + 1] = (p[i + 1] * g) / 255;
      p[i + 2] = (p[i + 2] * b) / 255;
    }
    cc.putImageData(data, 0, 0);
    tints.set(tkey, c);
    return c;
  }

  function fontMetrics(font, px) {
    const key = font + ':' + px;
    let m = metrics.get(key);
    if (!m) {
      ctx.font = px + 'px ' + fontFamilies[font];
      const t = ctx.measureText('0');
      // Whole pixels, as a rendered line of text on the desktop.
      m = { ascent: Math.ceil(t.fontBoundingBoxAscent), skip: Math.ceil(t.fontBoundingBoxAscent + t.fontBoundingBoxDescent) };
      metrics.set(key, m);
    }
    return m;
  }

  function hex(c) {
    return '#' + c.toString(16).padStart(6, '0');
  }

  const page = {
    manifests: { sprites: '', fonts: '' },
    note: note,

    registerSprite(id, name) {
      spriteNames[id] = name;
    },
    registerFont(id, name) {
      fontFamilies[id] = fontFiles.get(name) || 'sans-serif';
    },

    begin(left, top, width, height, bars, ground) {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.globalAlpha = 1;
      ctx.fillStyle = hex(bars);
      ctx.fillRect(0, 0, canvas.width, canvas.height);
      ctx.fillStyle = hex(ground);
      ctx.fillRect(left, top, width, height);
      ctx.save();
      ctx.beginPath();
      ctx.rect(left, top, width, height);
      ctx.clip();
      ctx.imageSmoothingEnabled = true;
    },

    sprite(id, steps, rw, rh, srcX, srcW, dx, dy, dw, dh, angle, cx, cy, flipX, flipY, r, g, b, alpha) {
      let [img, key] = raster(id, steps, rw, rh);
      if (!img) return;
      if (r !== 255 || g !== 255 || b !== 255) img = tinted(img, key, r, g, b);
      ctx.globalAlpha = alpha;
      if (angle === 0 && !flipX && !flipY) {
        ctx.drawImage(img, srcX, 0, srcW, rh, dx, dy, dw, dh);
        return;
      }
      // Turned about (cx, cy) of the box, mirrored inside the box.
      ctx.save();
      ctx.translate(dx + cx, dy + cy);
      ctx.rotate((angle * Math.PI) / 180);
      ctx.translate(-cx, -cy);
      if (flipX) {
        ctx.translate(dw, 0);
        ctx.scale(-1, 1);
      }
      if (flipY) {
        ctx.translate(0, dh);
        ctx.scale(1, -1);
      }
      ctx.drawImage(img, srcX, 0, srcW, rh, 0, 0, dw, dh);
      ctx.restore();
    },

    dropScaled() {
      for (const key of [...rasters.keys()]) if (key.split(':')[1] !== '100') rasters.delete(key);
      tints.clear();
    },

    text(text, font, px, x, y, r, g, b, alpha) {
      const m = fontMetrics(font, px);
      ctx.font = px + 'px ' + fontFamilies[font];
      ctx.textBaseline = 'alphabetic';
      ctx.textAlign = 'left';
      ctx.fillStyle = 'rgb(' + r + ',' + g + ',' + b + ')';
      ctx.globalAlpha = alpha;
      const lines = text.split('\n');
      for (let i = 0; i < lines.length; ++i) ctx.fillText(lines[i], x, y + m.ascent + i * m.skip);
    },

    end() {
      ctx.restore();
      if (firstFrame) {
        firstFrame = false;
        performance.mark('twofold-first-frame');
      }
    },

    sound(play, name, loop) {
      if (audio) audio.run(play, name, loop);
    },

    syncSettings() {
      settings.sync();
    },

    seed() {
      const s = params.get('seed');
      return s !== null && /^[0-9]+$/.test(s) ? Number(s) : -1;
    },

    started() {
      layout(true);
      listen();
    },
  };

  // --- the canvas's size ---------------------------------------------------

  let cssW = 0, cssH = 0, pxW = 0, pxH = 0;
  function layout(force) {
    const w = Math.max(1, canvas.clientWidth), h = Math.max(1, canvas.clientHeight);
    const dpr = window.devicePixelRatio || 1;
    const pw = Math.max(1, Math.round(w * dpr)), ph = Math.max(1, Math.round(h * dpr));
    if (!force && w === cssW && h === cssH && pw === pxW && ph === pxH) return;
    cssW = w; cssH = h; pxW = pw; pxH = ph;
    canvas.width = pw;
    canvas.height = ph;
    // Rasters are made for one pixel scale.
    rasters.clear();
    tints.clear();
    metrics.clear();
    Module._twofold_resize(w, h, pw, ph);
  }

  // --- input ---------------------------------------------------------------

  function listen() {
    window.addEventListener('resize', () => layout(false));
    if (window.visualViewport) window.visualViewport.addEventListener('resize', () => layout(false));

    // One pointer: the first that goes down; a second finger is ignored
    // until the first is lifted.
    let active = null;
    const at = (e) => {
      const r = canvas.getBoundingClientRect();
      return [e.clientX - r.left, e.clientY - r.top];
    };
    canvas.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      if (active !== null || !e.isPrimary || e.button !== 0) return;
      active = e.pointerId;
      try { canvas.setPointerCapture(e.pointerId); } catch (_) { /* released already */ }
      Module._twofold_pointer(0, ...at(e));
    });
    canvas.addEventListener('pointermove', (e) => {
      if (e.pointerId === active) Module._twofold_pointer(1, ...at(e));
    });
    const up = (e) => {
      if (e.pointerId !== active) return;
      active = null;
      Module._twofold_pointer(2, ...at(e));
    };
    canvas.addEventListener('pointerup', up);
    canvas.addEventListener('pointercancel', up);
    // No long-press menu, no double-tap zoom, no scrolling.
    for (const type of ['contextmenu', 'touchstart', 'touchmove', 'touchend', 'dblclick', 'selectstart'])
      canvas.addEventListener(type, (e) => e.preventDefault(), { passive: false });

    const keys = { ArrowLeft: 0, ArrowRight: 1, ArrowUp: 2, ArrowDown: 3 };
    window.addEventListener('keydown', (e) => {
      if (e.repeat || !(e.key in keys)) return;
      e.preventDefault();
      Module._twofold_key(keys[e.key]);
    });

    document.addEventListener('visibilitychange', () => {
      Module._twofold_visibility(document.hidden ? 1 : 0);
      if (audio) audio.visible(!document.hidden);
    });
  }

  // --- sound ---------------------------------------------------------------

  // Each sound is fetched once and decoded when first played; a stopped
  // looped track lets its decoded samples go, as the desktop does. Browsers
  // let sound start only after the player touched the page, so the audio
  // context is made on the first touch, click or key; until then the game's
  // tracks are only remembered, and start from their beginning at that touch.
  class Audio {
    constructor(AC) {
      this.AC = AC;
      this.ctx = null;
      this.files = new Map();    // name: Promise of the encoded bytes
      this.decoded = new Map();  // name: Promise of an AudioBuffer (null: undecodable)
      this.sources = new Map();  // name: Set of playing sources
      this.turn = new Map();     // name: count of stops, so a stopped sound's late decode never starts
      this.looped = new Set();   // tracks playing (or to play once the context exists)
      const unlock = () => {
        if (this.ctx) {
          if (!document.hidden) this.ctx.resume();
          return;
        }
        try {
          this.ctx = new this.AC();
        } catch (e) {
          console.warn('twofold: no sound (' + e + ')');
          return;
        }
        for (const name of this.looped) this.start(name, true);
      };
      for (const type of ['pointerdown', 'pointerup', 'touchend', 'keydown', 'click'])
        window.addEventListener(type, unlock, { capture: true, passive: true });
    }
    visible(shown) {
      if (!this.ctx) return;
      if (shown) this.ctx.resume();
      else this.ctx.suspend();
    }
    fetch(name) {
      let f = this.files.get(name);
      if (!f) {
        f = fetch('assets/sounds/' + name + '.ogg').then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error('HTTP ' + r.status))));
        f.catch(() => {});
        this.files.set(name, f);
      }
      return f;
    }
    buffer(name) {
      let d = this.decoded.get(name);
      if (d) return d;
      d = this.fetch(name)
        .then((bytes) => this.ctx.decodeAudioData(bytes.slice(0)))
        .catch((e) => {
          console.warn('twofold: sound ' + name + ' cannot be played (' + e + ')');
          return null;
        });
      this.decoded.set(name, d);
      return d;
    }
    run(play, name, loop) {
      if (!play) return this.stop(name);
      if (loop) {
        this.stop(name);  // a track started again plays from its beginning, once
        this.looped.add(name);
      }
      if (this.ctx) this.start(name, !!loop);
    }
    start(name, loop) {
      const turn = this.turn.get(name) || 0;
      this.buffer(name).then((buf) => {
        if (!buf || (this.turn.get(name) || 0) !== turn) return;
        const src = this.ctx.createBufferSource();
        src.buffer = buf;
        src.loop = loop;  // the buffer's end meets its start with no gap
        src.connect(this.ctx.destination);
        let set = this.sources.get(name);
        if (!set) this.sources.set(name, (set = new Set()));
        set.add(src);
        src.onended = () => set.delete(src);
        src.start();
      });
    }
    stop(name) {
      this.turn.set(name, (this.turn.get(name) || 0) + 1);
      const set = this.sources.get(name);
      if (set) {
        for (const src of set) src.stop();
        set.clear();
      }
      if (this.looped.delete(name)) this.decoded.delete(name);
    }
    // Sources of the sound playing now.
    playing(name) {
      const set = this.sources.get(name);
      return set ? set.size : 0;
    }
  }
  let audio = null;

  // --- settings --------------------------------------------------------------

  // Copies the settings folder to IndexedDB after each completed write. One
  // copy runs at a time, as one IndexedDB transaction, so a closed tab keeps
  // either the folder before the copy or the folder after it.
  const settings = {
    running: false,
    again: false,
    failed: false,
    sync() {
      if (this.running) {
        this.again = true;
        return;
      }
      this.running = true;
      FS.syncfs(false, (err) => {
        this.running = false;
        if (err && !this.failed) {
          this.failed = true;
          note('Your progress could not be saved in this browser.');
        }
        if (this.again) {
          this.again = false;
          this.sync();
        } else {
          page.saved += 1;
        }
      });
    },
  };
  page.saved = 0;  // copies completed, for tests
  page.settingsIdle = () => !settings.running && !settings.again;

  // --- start-up --------------------------------------------------------------

  async function text(url) {
    const r = await fetch(url);
    if (!r.ok) throw new Error(url);
    return r.text();
  }

  function manifestNames(manifest) {
    const names = [];
    for (const line of manifest.split('\n')) {
      const w = line.trim().split(/\s+/);
      if (w[0] && w[0][0] !== '#') names.push(w[0]);
    }
    return names;
  }

  async function boot() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      fail('Twofold needs a browser with WebAssembly.');
      return;
    }
    const AC = window.AudioContext || window.webkitAudioContext;
    if (AC) audio = new Audio(AC);
    else note('This browser has no Web Audio: the game plays without sound.');
    page.audio = audio;
    if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch((e) => console.warn('twofold: no offline copy (' + e + ')'));

    const missing = [];
    const [sprites, fonts, fontList] = await Promise.all(
      ['assets/sprites.manifest', 'assets/fonts.manifest', 'assets/fonts.web'].map((u) => text(u).catch(() => (missing.push(u), '')))
    );
    page.manifests.sprites = sprites;
    page.manifests.fonts = fonts;
    const loads = manifestNames(sprites).map((name) => {
      const img = new Image();
      img.src = 'assets/sprites/' + name + '.svg';
      return img.decode().then(() => images.set(name, img), () => missing.push('sprites/' + name + '.svg'));
    });
    // "NAME FILE" a line: the font file each font name uses.
    const faces = new Map();
    for (const line of fontList.split('\n')) {
      const [name, file] = line.trim().split(/\s+/);
      if (!name || !file) continue;
      const family = 'tf-' + file.replace(/\.[a-z]+$/i, '');
      fontFiles.set(name, '"' + family + '"');
      if (!faces.has(file)) {
        const face = new FontFace(family, 'url(fonts/' + encodeURIComponent(file) + ')');
        faces.set(file, face);
        loads.push(face.load().then((f) => document.fonts.add(f), () => missing.push('fonts/' + file)));
      }
    }
    await Promise.all(loads);
    if (missing.length) {
      fail('Twofold cannot start: missing or broken files: ' + missing.join(', '));
      return;
    }
    if (audio) for (const name of ['snd_skr', 'snd_skr1']) audio.fetch(name);  // the clicks, ready for the first tap

    window.Module = {
      print: (t) => console.log(t),
      printErr: (t) => console.warn(t),
      onAbort: (what) => fail('Twofold stopped: ' + what),
    };
    const script = document.createElement('script');
    script.src = 'twofold.js';
    script.onerror = () => fail('Twofold cannot start: twofold.js did not load.');
    document.body.appendChild(script);
  }

  boot().catch((e) => fail('Twofold cannot start: ' + e));
  return page;
})();

// Test builds only: the game's state as the simulator prints it.
function twofoldState() {
  if (!window.Module || !Module._twofold_state) return null;
  return JSON.parse(UTF8ToString(Module._twofold_state()));
}
