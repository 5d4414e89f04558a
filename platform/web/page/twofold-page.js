// The page around the game: loads the images and fonts, starts the game's
// module, keeps the canvas at the device's real pixels, turns pointer and key
// events into the game's input, draws what the game asks for (platform/web/
// web.cpp decides where), plays its sounds and stores its settings.
'use strict';

var twofoldPage = (function () {
  const canvas = document.getElementById('game');
  const targetsBox = document.getElementById('targets');
  const noteBox = document.getElementById('note');
  const statusBox = document.getElementById('status');
  const readBoard = document.getElementById('read-board');
  const params = new URLSearchParams(location.search);
  const ctx = canvas.getContext('2d', { alpha: false });

  const spriteNames = [];         // id: sprite name
  const images = new Map();       // sprite name: decoded SVG image
  const fontFamilies = [];        // id: CSS font family
  const fontFiles = new Map();    // font name: CSS family loaded for it
  const rasters = new Map();      // "id:steps:WxH@X": canvas of the frame at X
  const tints = new Map();        // raster key and "#r,g,b": canvas
  const metrics = new Map();      // "font:px": {ascent, skip}
  const kTintsKept = 256;
  let firstFrame = true;
  let gameStarted = false;  // the module runs and draws the canvas

  // The notes shown over the game, one a line; each stays until it is
  // cleared under its key (the game's own messages stay for the visit).
  const notes = new Map();
  function note(text, key = text) {
    notes.set(key, text);
    noteBox.textContent = [...notes.values()].join('\n');
    noteBox.hidden = false;
  }
  function clearNote(key) {
    if (!notes.delete(key)) return;
    noteBox.textContent = [...notes.values()].join('\n');
    noteBox.hidden = notes.size === 0;
  }
  // The first 16 hex digits of the SHA-256 of a file's bytes: tools/web.sh
  // names each file of a version by it.
  async function contentHash(bytes) {
    const d = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    return [...d.slice(0, 8)].map((b) => b.toString(16).padStart(2, '0')).join('');
  }

  // --- drawing ------------------------------------------------------------

  // Every raster the page holds (a sprite at a size, or a tinted copy), with
  // the present that last drew it. As the desktop keeps its textures, those a
  // present does not draw are kept for two seconds of presents and within half
  // a megabyte, the longest undrawn dropped first, so the screen left behind
  // gives up its rasters as the next one makes its own. One made ahead of its
  // screen counts as undrawn only kAheadMs after it was made.
  const kUndrawnBytes = 512 * 1024;
  const kUndrawnPresents = 120;
  const kAheadMs = 5000;
  const held = new Map();  // key: { map, bytes, drawn: present number, ahead: time made ahead (0: drawn since) }
  let presents = 0;
  function hold(map, key, c, ahead) {
    map.set(key, c);
    held.set(key, { map, bytes: c.width * c.height * 4, drawn: presents, ahead: ahead ? performance.now() : 0 });
  }
  function drawn(key) {
    const h = held.get(key);
    if (h) {
      h.drawn = presents;
      h.ahead = 0;
    }
  }
  function drop(key) {
    const h = held.get(key);
    if (!h) return;
    const c = h.map.get(key);
    h.map.delete(key);
    held.delete(key);
    if (c) c.width = c.height = 0;  // its pixels go now, not at the next collection
  }
  function trim() {
    const now = performance.now(), old = [];
    let undrawn = 0;
    for (const [key, h] of held) {
      if (h.drawn === presents || (h.ahead && now - h.ahead < kAheadMs)) continue;
      undrawn += h.bytes;
      old.push([key, h]);
    }
    old.sort((a, b) => a[1].drawn - b[1].drawn);
    for (const [key, h] of old) {
      if (undrawn <= kUndrawnBytes && presents - h.drawn <= kUndrawnPresents) break;
      drop(key);
      undrawn -= h.bytes;
    }
  }
  // For tests and measurements: bytes of all rasters held, of those the last
  // present did not draw (made ahead ones in their time apart: `ahead`).
  function rasterBytes() {
    const now = performance.now();
    let all = 0, undrawn = 0, ahead = 0;
    for (const h of held.values()) {
      all += h.bytes;
      if (h.drawn === presents) continue;
      if (h.ahead && now - h.ahead < kAheadMs) ahead += h.bytes;
      else undrawn += h.bytes;
    }
    return { all, undrawn, ahead, count: held.size };
  }

  // A raster holds one frame of a sprite's strip (the frame at x, fw wide,
  // of the strip's w): as the desktop keeps a texture a frame, a strip of
  // many frames costs only the frames drawn, and the budget can keep them.
  const rasterKey = (id, steps, w, h, x) => id + ':' + steps + ':' + w + 'x' + h + '@' + x;
  function raster(id, steps, w, h, x, fw, ahead) {
    const key = rasterKey(id, steps, w, h, x);
    let c = rasters.get(key);
    if (c) return c;
    const img = images.get(spriteNames[id]);
    if (!img) {
      if (!ahead) page.want(spriteNames[id]);
      return null;
    }
    c = document.createElement('canvas');
    c.width = fw;
    c.height = h;
    // The SVG is drawn as vectors at exactly this size, both axes filled.
    c.getContext('2d').drawImage(img, -x, 0, w, h);
    hold(rasters, key, c, ahead);
    return c;
  }

  // The raster with every colour channel multiplied by the tint's, as a
  // colour-modulated texture is drawn on the desktop. Where the canvas takes
  // SVG filters, a colour matrix multiplies as the SVG is drawn: nothing is
  // read back, and no loop over the pixels runs (10 ms a tile on a slow
  // phone). Elsewhere the SVG is rasterised straight into a canvas kept in
  // memory and its pixels multiplied: reading back a raster the GPU holds
  // cost a slow phone 10 ms a tile too.
  function tinted(img, w, h, x, fw, tkey, r, g, b) {
    if (tints.size >= kTintsKept) for (const key of [...tints.keys()]) drop(key);
    const c = document.createElement('canvas');
    c.width = fw;
    c.height = h;
    if (filterTints()) {
      const fc = c.getContext('2d');
      fc.filter = tintFilter(r, g, b);
      fc.drawImage(img, -x, 0, w, h);
      hold(tints, tkey, c, false);
      return c;
    }
    const cc = c.getContext('2d', { willReadFrequently: true });
    cc.drawImage(img, -x, 0, w, h);
    const data = cc.getImageData(0, 0, c.width, c.height);
    const p = data.data;
    for (let i = 0; i < p.length; i += 4) {
      p[i] = (p[i] * r) / 255;
      p[i + 1] = (p[i + 1] * g) / 255;
      p[i + 2] = (p[i + 2] * b) / 255;
    }
    cc.putImageData(data, 0, 0);
    hold(tints, tkey, c, false);
    return c;
  }

  // The filter of a tint: an SVG colour matrix over the unpremultiplied
  // channels (sRGB, as the pixel loop multiplies), made once per colour.
  let tintDefs = null;
  function tintFilter(r, g, b) {
    const id = 'tf-tint-' + r + '-' + g + '-' + b;
    if (!document.getElementById(id)) {
      const ns = 'http://www.w3.org/2000/svg';
      if (!tintDefs) {
        const svg = document.createElementNS(ns, 'svg');
        svg.setAttribute('width', '0');
        svg.setAttribute('height', '0');
        svg.setAttribute('aria-hidden', 'true');
        svg.style.position = 'absolute';
        tintDefs = document.createElementNS(ns, 'defs');
        svg.appendChild(tintDefs);
        document.body.appendChild(svg);
      }
      const f = document.createElementNS(ns, 'filter');
      f.setAttribute('id', id);
      f.setAttribute('color-interpolation-filters', 'sRGB');
      const m = document.createElementNS(ns, 'feColorMatrix');
      m.setAttribute('type', 'matrix');
      m.setAttribute('values', [r / 255, 0, 0, 0, 0, 0, g / 255, 0, 0, 0, 0, 0, b / 255, 0, 0, 0, 0, 0, 1, 0].join(' '));
      f.appendChild(m);
      tintDefs.appendChild(f);
    }
    return 'url(#' + id + ')';
  }
  // Whether the canvas tints by a filter as the pixel loop would: checked
  // once, on one pixel (an engine without canvas filters, or one that
  // ignores an SVG filter, tints by the pixels).
  let tintCheck = null;
  function filterTints() {
    if (tintCheck === null) {
      tintCheck = false;
      try {
        const probe = document.createElement('canvas');
        probe.width = probe.height = 1;
        const pc = probe.getContext('2d', { willReadFrequently: true });
        if ('filter' in pc) {
          const white = document.createElement('canvas');
          white.width = white.height = 1;
          const wc = white.getContext('2d');
          wc.fillStyle = '#ffffff';
          wc.fillRect(0, 0, 1, 1);
          pc.filter = tintFilter(0, 128, 255);
          pc.drawImage(white, 0, 0);
          const d = pc.getImageData(0, 0, 1, 1).data;
          tintCheck = Math.abs(d[0]) <= 1 && Math.abs(d[1] - 128) <= 1 && Math.abs(d[2] - 255) <= 1 && d[3] === 255;
        }
      } catch (e) {
        tintCheck = false;
      }
    }
    return tintCheck;
  }

  // Rasters made ahead, in the browser's idle time (between frames where it
  // has none): the menu's during the start screen, then the size panel's and
  // the 4x4 board's, so that a screen's first frame finds its rasters made
  // instead of rasterising its SVGs inside it. Each is made ahead once per
  // size (one the budget dropped is made again only when drawn).
  const kAheadSliceMs = 8;       // idle time a raster made ahead needs left
  const rasterSizes = [];        // id: [width, height] of its raster at scale 1
  const spriteIds = new Map();   // sprite name: id
  const frameCounts = new Map(); // sprite name: frames in its strip (the sprites manifest)
  const madeAhead = new Set();   // raster keys made ahead at this size
  let aheadAsked = false;
  const idle = window.requestIdleCallback
    ? (f) => requestIdleCallback(f, { timeout: 1000 })
    : (f) => setTimeout(() => { const t = performance.now(); f({ timeRemaining: () => 12 - (performance.now() - t) }); }, 20);
  function ahead() {
    if (aheadAsked || !rasterSizes.length) return;
    aheadAsked = true;
    idle((deadline) => {
      aheadAsked = false;
      const start = performance.now();
      let more = false;
      for (const url of early.files) {
        const id = spriteIds.get(spriteOf(url[0]));
        const size = rasterSizes[id];
        if (id === undefined || !size || !images.has(spriteNames[id])) continue;
        const n = frameCounts.get(spriteNames[id]) || 1, fw = size[0] / n;
        for (let f = 0; f < n && !more; ++f) {
          const key = rasterKey(id, 100, size[0], size[1], f * fw);
          if (madeAhead.has(key) || rasters.has(key)) continue;
          // One slice at a time: an idle period can be long, but a frame may
          // become due within it.
          if (deadline.timeRemaining() < kAheadSliceMs || performance.now() - start > kAheadSliceMs / 2) {
            more = true;
            break;
          }
          madeAhead.add(key);
          raster(id, 100, size[0], size[1], f * fw, fw, true);
        }
        if (more) break;
      }
      if (more) ahead();
    });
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
    version: (document.querySelector('meta[name=version]') || {}).content || '',
    manifests: { sprites: '', fonts: '' },
    note: note,

    registerSprite(id, name) {
      spriteNames[id] = name;
      spriteIds.set(name, id);
    },
    rasterSize(id, w, h) {
      rasterSizes[id] = [w, h];
      ahead();
    },
    rasterBytes,
    registerFont(id, name) {
      fontFamilies[id] = fontFiles.get(name) || 'sans-serif';
    },

    begin(left, top, width, height, bars, ground) {
      presents += 1;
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
      const key = rasterKey(id, steps, rw, rh, srcX);
      let img;
      if (r !== 255 || g !== 255 || b !== 255) {
        const tkey = key + '#' + r + ',' + g + ',' + b;
        img = tints.get(tkey);
        if (!img) {
          const svg = images.get(spriteNames[id]);
          if (!svg) return page.want(spriteNames[id]);
          img = tinted(svg, rw, rh, srcX, srcW, tkey, r, g, b);
        }
        drawn(tkey);
      } else {
        img = raster(id, steps, rw, rh, srcX, srcW, false);
        if (!img) return;
        drawn(key);
      }
      ctx.globalAlpha = alpha;
      if (angle === 0 && !flipX && !flipY) {
        ctx.drawImage(img, 0, 0, srcW, rh, dx, dy, dw, dh);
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
      ctx.drawImage(img, 0, 0, srcW, rh, 0, 0, dw, dh);
      ctx.restore();
    },

    dropScaled() {
      for (const key of [...rasters.keys()]) if (key.split(':')[1] !== '100') drop(key);
      for (const key of [...tints.keys()]) drop(key);
    },

    text(text, font, px, x, y, r, g, b, alpha) {
      if (!page.fontReady(fontFamilies[font])) return;
      const m = fontMetrics(font, px);
      ctx.font = px + 'px ' + fontFamilies[font];
      ctx.textBaseline = 'alphabetic';
      ctx.textAlign = 'left';
      ctx.fillStyle = 'rgb(' + r + ',' + g + ',' + b + ')';
      ctx.globalAlpha = alpha;
      const lines = text.split('\n');
      for (let i = 0; i < lines.length; ++i) ctx.fillText(lines[i], x, y + m.ascent + i * m.skip);
    },

    // The screen's targets as buttons over the canvas, in reading order, for
    // the browser's own focus and for assistive technology: each is named,
    // takes the focus the game's ring shows (and moves the ring when it takes
    // it), and a click on it (Enter, Space, a screen reader) is a tap there.
    // They let the pointer through to the canvas.
    targets(json) {
      const t = JSON.parse(json);
      const old = new Map([...targetsBox.children].map((b) => [b.dataset.serial, b]));
      const keep = t.targets.map((x) => {
        let b = old.get(String(x.serial));
        if (!b) {
          b = document.createElement('button');
          b.type = 'button';
          b.dataset.serial = String(x.serial);
          b.addEventListener('focus', () => Module._twofold_target(Number(b.dataset.serial), 1));
          b.addEventListener('click', (e) => {
            e.preventDefault();
            Module._twofold_target(Number(b.dataset.serial), 2);
          });
        }
        if (b.textContent !== x.name) b.textContent = x.name;
        const style = 'left:' + x.x + 'px;top:' + x.y + 'px;width:' + x.w + 'px;height:' + x.h + 'px';
        if (b.getAttribute('style') !== style) b.setAttribute('style', style);
        return b;
      });
      const same = keep.length === targetsBox.children.length && keep.every((b, i) => targetsBox.children[i] === b);
      if (!same) {
        const had = document.activeElement;
        targetsBox.replaceChildren(...keep);
        if (keep.includes(had)) had.focus({ preventScroll: true });
      }
      if (t.focused !== null) {
        const b = keep.find((k) => k.dataset.serial === String(t.focused));
        if (b && document.activeElement !== b) b.focus({ preventScroll: true });
      }
    },

    // The focus ring over the frame: a dark band with a light one inside it.
    ring(x, y, w, h, width) {
      ctx.globalAlpha = 1;
      ctx.lineWidth = width;
      ctx.strokeStyle = '#102060';
      ctx.strokeRect(x + width / 2, y + width / 2, w - width, h - width);
      ctx.lineWidth = Math.max(1, width / 2);
      ctx.strokeStyle = '#ffffff';
      ctx.strokeRect(x + width * 1.25, y + width * 1.25, w - width * 2.5, h - width * 2.5);
    },

    end() {
      ctx.restore();
      trim();
      if (firstFrame) {
        firstFrame = false;
        performance.mark('twofold-first-frame');
        page.afterFirstFrame().catch((e) => console.warn('twofold: ' + e));
      }
    },

    sound(play, name, loop) {
      if (audio) audio.run(play, name, loop);
    },

    // What assistive technology reads: the screen and the score, in the
    // words of the game's description (tools/web_page.py writes them in).
    status(screen, score) {
      const names = @SCREEN_NAMES@;
      const name = names[screen] || screen;
      const board = @SCREEN_IS_SCORED@;
      const text = board ? name + ', @SCORE_WORD@ ' + score : name;
      readBoard.hidden = !board;
      if (statusBox.textContent !== text) statusBox.textContent = text;
    },

    // The game's own words of what just happened (a move, the board read
    // out), said even when the same as before.
    say(text) {
      statusBox.textContent = statusBox.textContent === text ? text + '\u00a0' : text;
    },

    syncSettings() {
      settings.sync();
    },

    seed() {
      const s = params.get('seed');
      return s !== null && /^[0-9]+$/.test(s) ? Number(s) : -1;
    },

    started() {
      gameStarted = true;
      layout(true);
      listen();
      if (page.stopped) Module._twofold_visibility(1);  // stopped for another tab while the module loaded
    },
  };

  // --- the canvas's size ---------------------------------------------------

  let cssW = 0, cssH = 0, pxW = 0, pxH = 0;
  // The same size set again would only clear the canvas, and let go of the
  // buffers made for it (warmCanvas); the game draws it whole after a resize.
  function sizeCanvas(pw, ph) {
    if (canvas.width !== pw) canvas.width = pw;
    if (canvas.height !== ph) canvas.height = ph;
  }
  function layout(force) {
    const w = Math.max(1, canvas.clientWidth), h = Math.max(1, canvas.clientHeight);
    const dpr = window.devicePixelRatio || 1;
    const pw = Math.max(1, Math.round(w * dpr)), ph = Math.max(1, Math.round(h * dpr));
    if (!force && w === cssW && h === cssH && pw === pxW && ph === pxH) return;
    cssW = w; cssH = h; pxW = pw; pxH = ph;
    sizeCanvas(pw, ph);
    // Rasters are made for one pixel scale.
    for (const key of [...held.keys()]) drop(key);
    madeAhead.clear();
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
    // The browser took the touch over (a system gesture, the notification
    // shade) or the capture was lost: the gesture ends where it began.
    const cancel = (e) => {
      if (e.pointerId !== active) return;
      active = null;
      Module._twofold_pointer(3, 0, 0);
    };
    canvas.addEventListener('pointercancel', cancel);
    canvas.addEventListener('lostpointercapture', cancel);
    // No long-press menu, no double-tap zoom, no scrolling.
    for (const type of ['contextmenu', 'touchstart', 'touchmove', 'touchend', 'dblclick', 'selectstart'])
      canvas.addEventListener(type, (e) => e.preventDefault(), { passive: false });

    const keys = { ArrowLeft: 0, ArrowRight: 1, ArrowUp: 2, ArrowDown: 3 };
    // Play without a pointer: Tab and Shift+Tab move the game's focus ring,
    // Enter and Space tap, Escape goes back, Backspace and Ctrl+Z undo.
    const navKey = (e) => {
      if (e.key === 'Tab') return e.shiftKey ? 1 : 0;
      if (e.key === 'Enter' || e.key === ' ') return 2;
      if (e.key === 'Escape') return 3;
      if (e.key === 'Backspace' || ((e.ctrlKey || e.metaKey) && (e.key === 'z' || e.key === 'Z'))) return 4;
      return -1;
    };
    readBoard.addEventListener('click', () => Module._twofold_read_board());
    window.addEventListener('keydown', (e) => {
      if (e.repeat || page.stopped) return;  // stopped: the keys are the "Play here" screen's
      // On a target's element the browser moves the focus and clicks itself.
      const own = targetsBox.contains(document.activeElement) || document.activeElement === readBoard;
      if (own && (e.key === 'Tab' || e.key === 'Enter' || e.key === ' ')) return;
      // R reads the board row by row.
      if ((e.key === 'r' || e.key === 'R') && !e.ctrlKey && !e.metaKey && !e.altKey) {
        Module._twofold_read_board();
        return;
      }
      const nav = e.key in keys ? -1 : navKey(e);
      if (!(e.key in keys) && nav < 0) return;
      e.preventDefault();
      if (nav >= 0) Module._twofold_nav(nav);
      else Module._twofold_key(keys[e.key]);
    });

    document.addEventListener('visibilitychange', () => {
      if (page.stopped) return;
      Module._twofold_visibility(document.hidden ? 1 : 0);
      if (audio) audio.visible(!document.hidden);
    });

    // Gamepads (the Gamepad API's standard mapping), as on the desktop: the
    // d-pad and the left stick are the arrows, A taps the focused target, B
    // is Escape, X is undo, the shoulders move the focus back and on. A stick
    // push past half way is one arrow, however long it is held; it rearms
    // back inside a quarter. Polled on animation frames while a pad is there.
    const padButtons = [[12, () => Module._twofold_key(2)], [13, () => Module._twofold_key(3)],
      [14, () => Module._twofold_key(0)], [15, () => Module._twofold_key(1)], [0, () => Module._twofold_nav(2)],
      [1, () => Module._twofold_nav(3)], [2, () => Module._twofold_nav(4)], [4, () => Module._twofold_nav(1)],
      [5, () => Module._twofold_nav(0)]];
    const pads = new Map();  // index: the buttons held and whether the stick has fired
    let polling = false;
    const poll = () => {
      const now = [...(navigator.getGamepads ? navigator.getGamepads() : [])].filter((p) => p && p.connected);
      for (const p of now) {
        const held = pads.get(p.index) || { buttons: [], pushed: false };
        for (const [b, act] of padButtons) {
          const down = !!(p.buttons[b] && p.buttons[b].pressed);
          if (down && !held.buttons[b]) act();
          held.buttons[b] = down;
        }
        const x = p.axes[0] || 0, y = p.axes[1] || 0;
        if (held.pushed) {
          if (Math.abs(x) < 0.25 && Math.abs(y) < 0.25) held.pushed = false;
        } else if (Math.abs(x) > 0.5 || Math.abs(y) > 0.5) {
          held.pushed = true;
          if (Math.abs(x) >= Math.abs(y)) Module._twofold_key(x > 0 ? 1 : 0);
          else Module._twofold_key(y > 0 ? 3 : 2);
        }
        pads.set(p.index, held);
      }
      for (const i of [...pads.keys()]) if (!now.some((p) => p.index === i)) pads.delete(i);
      polling = now.length > 0;
      if (polling) requestAnimationFrame(poll);
    };
    window.addEventListener('gamepadconnected', () => {
      if (!polling) {
        polling = true;
        requestAnimationFrame(poll);
      }
    });
  }

  // --- sound ---------------------------------------------------------------

  // Each sound is fetched once and decoded when first played; a stopped
  // looped track lets its decoded samples go, as the desktop does, so only
  // the playing track is held decoded. Browsers let sound start only after
  // the player touched the page, so the audio context is made on the first
  // touch, click or key; until then the game's tracks are only remembered,
  // and start from their beginning at that touch. The sounds are Ogg Vorbis:
  // where the browser's Web Audio refuses Ogg (older Safari, and so every
  // browser on those iPhones) they are decoded by the game's own decoder in a
  // worker, to the same samples, so the loops stay gapless there too.
  class Audio {
    constructor(AC) {
      this.AC = AC;
      this.ctx = null;
      this.files = new Map();    // name: Promise of the encoded bytes
      this.decoded = new Map();  // name: Promise of an AudioBuffer (null: undecodable)
      this.sources = new Map();  // name: Set of playing sources
      this.turn = new Map();     // name: count of stops, so a stopped sound's late decode never starts
      this.looped = new Set();   // tracks playing (or to play once the context exists)
      this.oggRefused = false;   // the browser's decoder refused an Ogg file: ours decodes them all
      this.worker = null;        // our decoder, made when first needed
      this.asked = new Map();    // decode id: [resolve, reject]
      this.asks = 0;
      this.quiet = false;        // the player was told that no sound can play
      this.unlocked = false;     // the player touched the page: sound may play
      const unlock = () => {
        if (page.stopped) return;
        if (this.unlocked) {
          if (this.ctx && !document.hidden) this.ctx.resume();
          return;
        }
        if (!this.make()) return;
        this.unlocked = true;
        if (!document.hidden) this.ctx.resume();
        for (const name of this.looped) this.start(name, true);
        for (const name of @READY_SOUNDS@) this.fetch(name);  // the clicks, ready for the next tap
      };
      for (const type of ['pointerdown', 'pointerup', 'touchend', 'keydown', 'click'])
        window.addEventListener(type, unlock, { capture: true, passive: true });
    }
    // The context is made ahead, while the page waits for its files (boot):
    // making one is a long task on a slow phone (13-29 ms), which neither
    // the touch's frame nor the menu's then takes. Made before
    // a touch, it stays suspended until the touch resumes it, and nothing
    // plays on it before. False when no context can be made.
    make() {
      if (this.ctx) return true;
      if (this.quiet) return false;
      try {
        this.ctx = new this.AC();
      } catch (e) {
        this.silent('no sound (' + e + ')');
        return false;
      }
      if (!this.unlocked && this.ctx.state === 'running') this.ctx.suspend();
      return true;
    }
    visible(shown) {
      if (!this.ctx || !this.unlocked) return;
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
      d = this.fetch(name).then(
        (bytes) => this.decode(bytes).catch((e) => {
          this.silent('sound ' + name + ' cannot be played (' + e + ')');
          return null;
        }),
        (e) => {
          // Not here (no network): asked for again when next played.
          console.warn('twofold: sound ' + name + ' did not arrive (' + e + ')');
          this.files.delete(name);
          if (this.decoded.get(name) === d) this.decoded.delete(name);
          return null;
        });
      this.decoded.set(name, d);
      return d;
    }
    // The browser's decoder first; once it refuses Ogg, ours for every sound.
    decode(bytes) {
      if (this.oggRefused) return this.decodeOurs(bytes);
      return new Promise((ok, no) => {
        // Older Safari answers through the callbacks only.
        const p = this.ctx.decodeAudioData(bytes.slice(0), ok, no);
        if (p && p.then) p.then(ok, no);
      }).catch((e) => {
        console.warn('twofold: the browser does not decode Ogg Vorbis (' + e + '), the game decodes it');
        this.oggRefused = true;
        return this.decodeOurs(bytes);
      });
    }
    decodeOurs(bytes) {
      if (!this.worker) {
        this.worker = new Worker('vorbis-worker.js');
        this.worker.onmessage = ({ data }) => {
          const [ok, no] = this.asked.get(data.id) || [];
          this.asked.delete(data.id);
          if (ok) data.error ? no(new Error(data.error)) : ok(data);
        };
        this.worker.onerror = (e) => {
          for (const [, no] of this.asked.values()) no(new Error('the decoder failed (' + (e.message || 'no module') + ')'));
          this.asked.clear();
        };
      }
      const id = ++this.asks;
      const copy = bytes.slice(0);
      return new Promise((ok, no) => {
        this.asked.set(id, [ok, no]);
        this.worker.postMessage({ id, bytes: copy }, [copy]);
      }).then(({ rate, channels }) => {
        const buf = this.ctx.createBuffer(channels.length, channels[0].length, rate);
        channels.forEach((c, i) => (buf.copyToChannel ? buf.copyToChannel(c, i) : buf.getChannelData(i).set(c)));
        return buf;
      });
    }
    // No sound can play: the game goes on silently, and says so once.
    silent(why) {
      console.warn('twofold: ' + why);
      if (this.quiet) return;
      this.quiet = true;
      note('This browser cannot play the game\'s sounds: it plays silently.');
    }
    run(play, name, loop) {
      if (!play) return this.stop(name);
      if (loop) {
        this.stop(name);  // a track started again plays from its beginning, once
        this.looped.add(name);
      }
      if (this.unlocked) this.start(name, !!loop);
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

  // The settings folder is in the module's memory while the game runs and is
  // kept in IndexedDB (the database "/settings", one record a file, as the
  // earlier versions kept it): read whole before the game starts, and copied
  // whole after each frame that replaced a file. A copy is one transaction,
  // so a tab closed during it keeps the folder as it was before the copy or
  // as it is after it. A failed copy is tried again on its own, after a
  // pause that grows to five seconds (at once when the tab is hidden), and
  // its note goes once the folder is saved. Where IndexedDB is missing or
  // refused, or the saved folder cannot be read, the game plays without
  // saving and says so: a copy made then would put this visit's fresh files
  // over the saved ones.
  const DIR = '/settings';
  const RECORDS = 'FILE_DATA';
  const kMaxPause = 5000;

  function openDatabase() {
    return new Promise((resolve, reject) => {
      const req = window.indexedDB.open(DIR, 21);
      req.onupgradeneeded = () => {
        const db = req.result;
        const store = db.objectStoreNames.contains(RECORDS) ? req.transaction.objectStore(RECORDS) : db.createObjectStore(RECORDS);
        if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
      };
      req.onsuccess = () => resolve(req.result);
      req.onerror = (e) => {
        e.preventDefault();
        reject(req.error);
      };
    });
  }

  // Runs work(store) in one transaction; resolves with its result once the
  // transaction is committed, rejects when it is aborted.
  function transact(db, mode, work) {
    return new Promise((resolve, reject) => {
      const tx = db.transaction(RECORDS, mode);
      let out;
      tx.oncomplete = () => resolve(out);
      tx.onabort = () => reject(tx.error || new DOMException('the transaction was aborted', 'AbortError'));
      try {
        out = work(tx.objectStore(RECORDS));
      } catch (e) {
        try { tx.abort(); } catch (_) { /* ended already */ }
        throw e;
      }
    });
  }

  const settings = {
    db: null,        // null: nothing is saved in this visit
    records: [],     // [path, record] read from IndexedDB, until the module takes them
    running: false,  // a copy is under way
    again: false,    // the folder changed since the copy under way began
    timer: 0,        // a failed copy's next try
    pause: 0,
    waiting: [],     // resolved once the folder is saved

    async load() {
      let db;
      try {
        if (!window.indexedDB) throw new Error('no IndexedDB');
        db = await openDatabase();
      } catch (e) {
        console.warn('twofold: progress is not saved (' + e + ')');
        note('Your progress cannot be saved in this browser.', 'settings');
        return;
      }
      try {
        this.records = await transact(db, 'readonly', (store) => {
          const out = [];
          const req = store.openCursor();
          req.onsuccess = () => {
            const c = req.result;
            if (!c) return;
            out.push([String(c.key), c.value]);
            c.continue();
          };
          return out;
        });
      } catch (e) {
        console.warn('twofold: saved progress not read (' + e + ')');
        note('Your saved progress could not be read, and this visit\'s progress cannot be saved.', 'settings');
        db.close();
        return;
      }
      this.db = db;
    },

    // Before main: the folder as it was saved.
    restore() {
      FS.mkdir(DIR);
      for (const [path, rec] of this.records) {
        if (!path.startsWith(DIR + '/') || !rec) continue;
        try {
          if (FS.isDir(rec.mode)) FS.mkdirTree(path);
          else if (rec.contents) FS.writeFile(path, new Uint8Array(rec.contents));
        } catch (e) {
          console.warn('twofold: ' + path + ' not read (' + e + ')');
        }
      }
      this.records = [];
    },

    // The folder as records: every file whole, as the store last replaced it.
    folder() {
      const out = new Map();
      const walk = (dir) => {
        for (const name of FS.readdir(dir)) {
          if (name === '.' || name === '..') continue;
          const path = dir + '/' + name;
          const st = FS.stat(path);
          if (FS.isDir(st.mode)) {
            out.set(path, { timestamp: st.mtime, mode: st.mode });
            walk(path);
          } else if (FS.isFile(st.mode)) {
            out.set(path, { timestamp: st.mtime, mode: st.mode, contents: FS.readFile(path) });
          }
        }
      };
      walk(DIR);
      return out;
    },

    sync() {
      if (!this.db) return;
      if (this.running || this.timer) {
        this.again = true;
        return;
      }
      this.running = true;
      this.again = false;
      let copy;
      try {
        const folder = this.folder();
        copy = transact(this.db, 'readwrite', (store) => {
          for (const [path, rec] of folder) store.put(rec, path);
          // A file gone from the folder (a damaged file set aside) goes from the copy.
          const keys = store.getAllKeys();
          keys.onsuccess = () => {
            for (const k of keys.result) if (!folder.has(String(k))) store.delete(k);
          };
        });
      } catch (e) {
        copy = Promise.reject(e);
      }
      copy.then(() => this.copied(null), (e) => this.copied(e));
    },

    copied(err) {
      this.running = false;
      if (err) {
        console.warn('twofold: progress not saved yet (' + err + ')');
        note('Your progress could not be saved yet; the game keeps trying.', 'saving');
        this.pause = Math.min(kMaxPause, this.pause ? this.pause * 2 : 250);
        this.timer = setTimeout(() => this.retry(), this.pause);
        return;
      }
      this.pause = 0;
      clearNote('saving');
      page.saved += 1;
      if (this.again) {
        this.sync();
        return;
      }
      for (const resolve of this.waiting.splice(0)) resolve();
    },

    retry() {
      if (!this.timer) return;
      clearTimeout(this.timer);
      this.timer = 0;
      this.sync();
    },

    idle() {
      return !this.running && !this.again && !this.timer;
    },

    // Resolves once every file the game replaced so far is saved.
    saved() {
      if (!this.db || this.idle()) return Promise.resolve();
      this.retry();
      return new Promise((resolve) => this.waiting.push(resolve));
    },
  };
  page.saved = 0;  // copies completed, for tests
  page.settingsIdle = () => settings.idle();
  page.restoreSettings = () => settings.restore();
  page.saveSettings = () => {
    settings.sync();
    return settings.saved();
  };
  // A tab about to be hidden or closed tries a waiting copy at once.
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) settings.retry();
  });
  window.addEventListener('pagehide', () => settings.retry());

  // --- one tab plays ---------------------------------------------------------

  // Each tab holds its own copy of the folder and saves it whole, so two
  // tabs playing at once would undo each other's progress. As a second copy
  // of the desktop game says that the game is running, one tab plays: it
  // holds a Web Lock. Another tab says that the game is open in another tab
  // and offers to play here; a tap asks the playing tab (on a
  // BroadcastChannel) to save and stop, and the lock passes on once it has.
  // A tab that has not started starts once it holds the lock, also when the
  // playing tab is closed; a tab that stopped loads the page again, to read
  // what the other tab saved. Without Web Locks every tab plays.
  const LOCK = '@PROGRAM@-play';
  const elsewhere = document.getElementById('elsewhere');
  const hereButton = document.getElementById('here');
  const tabs = {
    id: Math.random().toString(36).slice(2),
    channel: null,
    state: 'playing',  // waiting (for the lock), playing (holds it or needs none), stopped (gave it up)
    release: null,     // gives the lock up
    abort: null,       // takes this tab's request out of the queue
    granted: null,

    // Resolves once this tab may play.
    acquire() {
      if (!navigator.locks || typeof BroadcastChannel !== 'function') return Promise.resolve();
      this.state = 'waiting';
      this.channel = new BroadcastChannel(LOCK);
      this.channel.onmessage = (e) => this.heard(e.data);
      let take = false;
      try {
        take = sessionStorage.getItem(LOCK) === 'take';
        sessionStorage.removeItem(LOCK);
      } catch (_) { /* no session storage: wait for a tap */ }
      return new Promise((resolve) => {
        this.granted = resolve;
        this.queue(false).then(() => { if (take) this.ask(); });
      });
    },

    // Asks for the lock; resolves once the request is in the queue.
    queue(showNow) {
      const abort = new AbortController();
      this.abort = abort;
      // A page being loaded again gives the lock up a moment after the new one asks.
      const shown = setTimeout(() => this.show(), showNow ? 0 : 500);
      navigator.locks.request(LOCK, { signal: abort.signal }, () => {
        clearTimeout(shown);
        this.abort = null;
        if (this.state !== 'waiting') return null;
        this.state = 'playing';
        elsewhere.hidden = true;
        if (firstFrame) splash.hidden = false;
        this.granted();
        return new Promise((release) => { this.release = release; });
      }).catch((e) => {
        clearTimeout(shown);
        if (abort.signal.aborted) return;
        console.warn('twofold: no lock (' + e + '): this tab plays');
        elsewhere.hidden = true;
        this.state = 'playing';
        this.granted();
      });
      return navigator.locks.query().catch(() => {});
    },

    heard(msg) {
      if (!msg || !msg.take || msg.take === this.id) return;
      if (this.state === 'playing') {
        this.stop();
      } else if (this.state === 'waiting' && this.abort) {
        // Into the queue again, behind the tab that asked.
        this.abort.abort();
        this.queue(true);
      }
    },

    ask() {
      if (this.state === 'stopped') {
        try { sessionStorage.setItem(LOCK, 'take'); } catch (_) { /* the reloaded tab waits for a tap */ }
        location.reload();
        return;
      }
      hereButton.disabled = true;
      document.getElementById('elsewhere-text').textContent = 'Waiting for the other tab to save and stop…';
      this.channel.postMessage({ take: this.id });
    },

    // Saves, stops the game and gives the lock up.
    stop() {
      this.state = 'stopped';
      page.stopped = true;
      if (window.Module && Module._twofold_visibility) Module._twofold_visibility(1);
      if (audio) audio.visible(false);
      this.show();
      settings.saved().then(() => {
        if (this.release) this.release();
        this.release = null;
      });
    },

    show() {
      if (this.state === 'playing') return;
      document.getElementById('elsewhere-text').textContent = 'Play on there, or play here: the other tab then saves and stops.';
      hereButton.disabled = false;
      splash.hidden = true;
      elsewhere.hidden = false;
      hereButton.focus();
    },
  };
  page.stopped = false;
  page.tab = () => tabs.state;
  hereButton.addEventListener('click', () => tabs.ask());
  // A stopped tab shown again, with no tab playing, plays here.
  document.addEventListener('visibilitychange', () => {
    if (document.hidden || tabs.state !== 'stopped') return;
    navigator.locks.query().then((q) => {
      if (tabs.state === 'stopped' && !q.held.some((l) => l.name === LOCK) && !q.pending.some((l) => l.name === LOCK)) tabs.ask();
    }, () => {});
  });

  // --- start-up --------------------------------------------------------------

  // The first frame waits only for what it draws: the module, the manifests
  // and the start screen's image, asked for by the script at the top of the
  // page (twofoldEarly) before this one runs. The menu's font and images are
  // asked for once the module is in, so they never share the link with it;
  // after the first frame what the next screens draw first, then the rest, a
  // few at a time. The service worker, which would compete for the link, is
  // registered only after the first frame. Every response the page gets
  // before the worker controls it is handed to the worker's store, so a
  // visit cut short still starts offline with what it loaded.
  // The version's own store in the worker's cache.
  const STORE = '@PROGRAM@-' + page.version;
  const kLanes = 4;  // fetches in flight at once after the module
  const splash = document.getElementById('splash');
  const bar = document.getElementById('progress');
  const early = window.twofoldEarly || { files: [], fetches: {} };
  const group = (name) => early.files.filter((f) => f[1] === name).map((f) => f[0]);
  const spriteOf = (url) => (/^assets\/sprites\/(.+)\.svg$/.exec(url) || [])[1];
  const fetched = [];             // [url, response copy] for the worker's store
  const wanted = new Map();       // sprite name: Promise of its image
  const missingDrawn = new Set(); // sprites drawn before they arrived
  const tries = new Map();        // sprite name: failed fetches, for the pause before the next
  const firstSizes = new Map(early.files.filter((f) => f[1] === 'first').map((f) => [f[0], f[2]]));
  let doneBytes = 0;
  let storeReady = false;  // the worker is active: what arrives goes to its store at once
  // Copies are kept for the worker only while one may take them.
  let controlled = 'serviceWorker' in navigator && !!navigator.serviceWorker.controller;

  const totalBytes = [...firstSizes.values()].reduce((a, b) => a + b, 0);
  // Progress shows only when the wait is long enough to need it.
  const showBar = setTimeout(() => { bar.hidden = false; }, 1500);
  function progress(url) {
    if (!firstSizes.has(url)) return;
    doneBytes += firstSizes.get(url);
    const pct = totalBytes ? Math.round((100 * doneBytes) / totalBytes) : 100;
    bar.firstElementChild.style.width = pct + '%';
    splash.setAttribute('aria-valuenow', String(pct));
  }
  const warn = (e) => console.warn('twofold: ' + e);

  async function get(url, low) {
    const asked = early.fetches[url];
    delete early.fetches[url];  // taken once; asked for again, it is fetched again
    const r = await (asked || fetch(url, low ? { priority: 'low' } : {}));
    if (!r.ok) throw new Error(url + ': HTTP ' + r.status);
    // A captive portal (a hotel's or a train's sign-in) answers with its own page.
    if (!url.endsWith('.html') && /^text\/html/i.test(r.headers.get('Content-Type') || '')) throw new Error(url + ': a web page came instead');
    if (!controlled) {
      fetched.push([url, r.clone()]);
      if (storeReady) seed().catch(warn);
    }
    progress(url);
    return r;
  }

  // The game draws again (a frame at rest is not drawn twice by itself).
  function redraw() {
    if (window.Module && Module._twofold_resize && cssW) Module._twofold_resize(cssW, cssH, pxW, pxH);
  }

  function sprite(name, low) {
    let p = wanted.get(name);
    if (!p) {
      const url = 'assets/sprites/' + name + '.svg';
      p = get(url, low)
        .then((r) => r.blob())
        .then((blob) => {
          const img = new Image();
          img.src = URL.createObjectURL(blob);
          return img.decode().then(() => img);
        })
        .then((img) => {
          images.set(name, img);
          tries.delete(name);
          ahead();
          // A sprite that was drawn without its image: draw the frame again.
          if (missingDrawn.delete(name)) redraw();
          return img;
        }, (e) => {
          wanted.delete(name);
          // One that is drawn is asked for again after a pause that grows.
          const n = (tries.get(name) || 0) + 1;
          tries.set(name, n);
          if (missingDrawn.has(name)) setTimeout(() => { if (missingDrawn.delete(name)) redraw(); }, Math.min(30000, 500 * 2 ** n));
          throw e;
        });
      wanted.set(name, p);
    }
    return p;
  }
  page.want = (name) => {
    if (images.has(name) || missingDrawn.has(name)) return;
    missingDrawn.add(name);
    sprite(name, false).catch(warn);
  };
  // Sprites and fonts drawn that have not arrived yet, for tests and measurements.
  page.waiting = () => missingDrawn.size + fontsWaited.size;

  // Sprites fetched `lanes` at a time, in the order given.
  async function fetchSprites(names, lanes) {
    let next = 0;
    const lane = async () => {
      while (next < names.length) {
        const name = names[next++];
        if (!images.has(name)) await sprite(name, true).catch(warn);
      }
    };
    await Promise.all(Array.from({ length: lanes }, lane));
  }

  // Fonts: a text is drawn once its font is in, and the frame drawn again
  // when it comes (a font that does not arrive leaves the browser's own).
  const fontsReady = new Set();   // CSS families loaded (or given up)
  const fontsWaited = new Set();  // families a text waited for
  page.fontReady = (family) => {
    if (fontsReady.has(family) || family === 'sans-serif') return true;
    fontsWaited.add(family);
    return false;
  };
  function fontIn(family) {
    fontsReady.add(family);
    metrics.clear();
    if (fontsWaited.delete(family)) redraw();
  }

  // The page's details and the replay of the last game: a script of their
  // own, asked for after the first frame or with the error screen (through
  // get(), so that the worker's store is handed it and asks for it no more).
  function details() {
    if (details.asked) return;
    details.asked = true;
    get('twofold-replay.js', true).then((r) => r.blob()).then((b) => {
      const el = document.createElement('script');
      el.src = URL.createObjectURL(b);
      document.body.appendChild(el);
    }).catch(warn);
  }

  function fail(files) {
    details();
    clearTimeout(showBar);
    splash.hidden = true;
    canvas.hidden = true;
    if (files.length) {
      const list = document.getElementById('error-files');
      for (const f of files) {
        const li = document.createElement('li');
        li.textContent = f;
        list.appendChild(li);
      }
      document.getElementById('error-details').hidden = false;
    }
    document.getElementById('error').hidden = false;
  }
  page.failWith = (text, files) => {
    document.getElementById('error-text').textContent = text;
    fail(files || []);
  };
  document.getElementById('reload').addEventListener('click', () => location.reload());

  function manifestNames(manifest) {
    const names = [];
    for (const line of manifest.split('\n')) {
      const w = line.trim().split(/\s+/);
      if (w[0] && w[0][0] !== '#') names.push(w[0]);
    }
    return names;
  }

  // "NAME FILE" a line of fonts.web: the font file each font name uses.
  const fontLines = (list) => list.split('\n').map((l) => l.trim().split(/\s+/)).filter((w) => w.length === 2 && w[0]);
  const familyOf = (file) => 'tf-' + file.replace(/\.[a-z0-9]+$/i, '');

  let spriteList = [];
  let menuLoaded = Promise.resolve();
  async function boot() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function' || !window.fetch) {
      page.failWith('@NAME@ needs a browser with WebAssembly.');
      return;
    }
    // This tab plays and its settings are read, alongside the downloads.
    const ready = tabs.acquire().then(() => (tabs.state === 'playing' ? settings.load() : null));
    const AC = window.AudioContext || window.webkitAudioContext;
    if (AC) audio = new Audio(AC);
    else note('This browser has no Web Audio: the game plays without sound.');
    page.audio = audio;
    // While the downloads run, the page's own slow first steps: the
    // canvas's buffers and, in this tab if it plays, the audio context.
    warmCanvas(kWarmFrames);
    ready.then(() => { if (audio && tabs.state === 'playing') audio.make(); }, () => {});

    const missing = [];
    const keep = (url) => (e) => { missing.push(url); warn(e); };
    const text = (url) => get(url).then((r) => r.text()).catch((e) => (keep(url)(e), ''));
    const script = get('twofold.js').then((r) => r.blob()).catch(keep('twofold.js'));
    const wasm = get('twofold.wasm').catch(keep('twofold.wasm'));
    const firstSprites = group('first').filter(spriteOf).map((url) => sprite(spriteOf(url), false).catch(keep(url)));
    const manifests = Promise.all(['assets/sprites.manifest', 'assets/fonts.manifest', 'assets/fonts.web'].map(text));
    // Once the module's bytes are in: the menu's font and images.
    menuLoaded = wasm.then((r) => r && r.clone().arrayBuffer()).catch(() => {}).then(() => manifests).then(([, , fontList]) => {
      const faces = new Map();
      for (const [, file] of fontLines(fontList)) {
        if (faces.has(file)) continue;
        faces.set(file, get('fonts/' + file).then((r) => r.arrayBuffer()).then((bytes) => new FontFace(familyOf(file), bytes).load())
          .then((f) => document.fonts.add(f), warn).then(() => fontIn('"' + familyOf(file) + '"')));
      }
      return Promise.all([...faces.values(), fetchSprites(group('menu').filter(spriteOf).map(spriteOf), kLanes)]);
    });
    const [sprites, fonts, fontList] = await manifests;
    page.manifests.sprites = sprites;
    page.manifests.fonts = fonts;
    spriteList = manifestNames(sprites);
    for (const line of sprites.split('\n')) {
      const w = line.trim().split(/\s+/);
      if (w[0] && w[0][0] !== '#' && Number(w[1]) > 1) frameCounts.set(w[0], Number(w[1]));
    }
    for (const [name, file] of fontLines(fontList)) fontFiles.set(name, '"' + familyOf(file) + '"');
    const [js, wasmResponse] = await Promise.all([script, wasm, ...firstSprites]);
    if (missing.length) {
      fail(missing);
      return;
    }
    await ready;
    if (tabs.state !== 'playing') return;

    window.Module = {
      print: (t) => console.log(t),
      printErr: (t) => console.warn(t),
      onAbort: (what) => page.failWith('@NAME@ stopped (' + what + '). Reload the page to play again.'),
      locateFile: (file) => file,
      // The module compiles from the response the page already has.
      instantiateWasm(imports, receive) {
        const bytes = wasmResponse.clone();
        const fallback = () => wasmResponse.clone().arrayBuffer().then((b) => WebAssembly.instantiate(b, imports));
        const made = WebAssembly.instantiateStreaming ? WebAssembly.instantiateStreaming(bytes, imports).catch(fallback) : fallback();
        // Bytes that are no module at all did not arrive (a portal's page, a cut file).
        const cannot = (e) => wasmResponse.clone().arrayBuffer().then((b) => {
          const m = new Uint8Array(b, 0, Math.min(4, b.byteLength));
          if (String.fromCharCode(...m) !== '\0asm') fail(['twofold.wasm']);
          else page.failWith('@NAME@ cannot start in this browser (' + e + ').');
        });
        made.then((r) => receive(r.instance, r.module), cannot);
        return {};
      },
    };
    const el = document.createElement('script');
    el.src = URL.createObjectURL(js);
    el.onerror = () => fail(['twofold.js']);
    document.body.appendChild(el);
  }

  // A canvas that changes every frame needs a few buffers in the browser,
  // each made (a whole-canvas copy) at the first frame that finds none free:
  // 14-18 ms a buffer on a slow phone, at the first frame and the first
  // frames of the menu's animation. They are made while the page waits for
  // the module instead: the canvas, at its size, filled with the page's
  // ground under the splash, on consecutive frames, until the game starts.
  const kWarmFrames = 3;
  function warmCanvas(n) {
    if (n <= 0 || gameStarted) return;
    if (!cssW) {
      const dpr = window.devicePixelRatio || 1;
      sizeCanvas(Math.max(1, Math.round(canvas.clientWidth * dpr)), Math.max(1, Math.round(canvas.clientHeight * dpr)));
    }
    ctx.fillStyle = getComputedStyle(document.body).backgroundColor;
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    canvas.classList.remove('waiting');
    requestAnimationFrame(() => warmCanvas(n - 1));
  }

  // After the first frame: the worker; once the menu's files are in, what
  // the next screens draw first, then every other sprite, a few at a time,
  // while the worker fills in what is left (the sounds first): a small
  // sprite waits a round trip for a few hundredths of a second of bytes, so
  // the sprites alone leave the link idle most of the time.
  async function afterFirstFrame() {
    details();
    clearTimeout(showBar);
    splash.hidden = true;
    canvas.classList.remove('waiting');
    const worker = 'serviceWorker' in navigator
      ? navigator.serviceWorker.register('sw.js').catch((e) => { console.warn('twofold: no offline copy (' + e + ')'); return null; })
      : Promise.resolve(null);
    if (!controlled) {
      // The page itself too, so that a reload with no network finds it.
      get('index.html').catch(() => {});
      worker.then((reg) => reg && navigator.serviceWorker.ready).then((reg) => {
        if (!reg) {
          controlled = true;  // no worker: nothing to hand over
          fetched.length = 0;
          return null;
        }
        storeReady = true;
        return seed();
      }).catch(warn);
    }
    await menuLoaded;
    const next = group('next').filter(spriteOf).map(spriteOf);
    await fetchSprites(next, kLanes);
    const filled = worker.then(async (reg) => {
      if (!reg) return;
      watchUpdates(reg);
      await navigator.serviceWorker.ready;
      await seeding.catch(() => {});  // what the page has is stored, not fetched again
      if (reg.active) reg.active.postMessage('fill');
    });
    await fetchSprites(spriteList.filter((n) => !next.includes(n)), kLanes);
    await filled;
  }

  // Hands the responses the page got over to the worker's store, under the
  // hash of their content: the name the worker looks them up by.
  let seeding = Promise.resolve();
  function seed() {
    seeding = seeding.then(async () => {
      const store = await caches.open(STORE);
      while (fetched.length) {
        const [url, response] = fetched.shift();
        const bytes = await response.arrayBuffer();
        const hash = await contentHash(bytes);
        const key = new URL(url, location.href);
        key.search = '?h=' + hash;
        const type = response.headers.get('Content-Type') || '';
        await store.put(key.href, new Response(bytes, { headers: { 'Content-Type': type } }));
      }
    });
    return seeding;
  }

  // A new version waits until the next start, or until the player taps the
  // note; the page is then loaded again whole, never half old, half new.
  function watchUpdates(reg) {
    const button = document.getElementById('update');
    const offer = () => {
      if (reg.waiting && navigator.serviceWorker.controller) button.hidden = false;
    };
    button.addEventListener('click', () => {
      if (!reg.waiting) return;
      navigator.serviceWorker.addEventListener('controllerchange', () => location.reload());
      reg.waiting.postMessage('take');
    });
    // An update the worker could not fetch whole (a server halfway through
    // an upload) is asked for again later, at growing pauses.
    let pause = 60000;
    const follow = () => {
      const w = reg.installing;
      if (!w) return;
      w.addEventListener('statechange', () => {
        offer();
        if (w.state !== 'redundant' || reg.waiting === w || reg.active === w) return;
        setTimeout(() => reg.update().catch(() => {}), pause);
        pause = Math.min(pause * 2, 3600000);
      });
    };
    reg.addEventListener('updatefound', follow);
    follow();
    offer();
  }
  page.afterFirstFrame = afterFirstFrame;

  boot().catch((e) => { console.warn('twofold: ' + e); fail([]); });
  return page;
})();

// Test builds only: the game's state as the simulator prints it.
function twofoldState() {
  if (!window.Module || !Module._twofold_state) return null;
  return JSON.parse(UTF8ToString(Module._twofold_state()));
}
