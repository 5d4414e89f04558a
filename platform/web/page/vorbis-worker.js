// Decodes Ogg Vorbis for a page whose browser's Web Audio refuses it, off the
// page's thread, with the decoder module twofold-vorbis.wasm
// (platform/web/vorbis_main.cpp). A message { id, bytes } is answered with
// { id, rate, channels: [Float32Array, ...] } (the samples transferred, not
// copied), or { id, error }.
'use strict';
const none = () => 0;  // the decoder prints nothing and never exits
const decoder = WebAssembly.instantiateStreaming(fetch('twofold-vorbis.wasm'), {
  env: { emscripten_notify_memory_growth: none },
  wasi_snapshot_preview1: { proc_exit: none, fd_close: none, fd_write: none, fd_seek: none },
}).then(({ instance }) => {
  instance.exports._initialize();
  return instance.exports;
});

function decode(x, bytes) {
  const at = x.malloc(bytes.byteLength);
  if (!at) throw new Error('out of memory');
  new Uint8Array(x.memory.buffer, at, bytes.byteLength).set(new Uint8Array(bytes));
  const d = x.twofold_vorbis_open(at, bytes.byteLength);
  try {
    if (!d) throw new Error('not Ogg Vorbis');
    const rate = x.twofold_vorbis_rate(d), length = x.twofold_vorbis_length(d);
    if (!(length > 0)) throw new Error('no length');
    const channels = Array.from({ length: x.twofold_vorbis_channels(d) }, () => new Float32Array(length));
    for (let done = 0, n; done < length && (n = x.twofold_vorbis_read(d)) > 0; done += n) {
      // Views made after each block: the decoder's memory may have grown.
      for (let c = 0; c < channels.length; ++c)
        channels[c].set(new Float32Array(x.memory.buffer, x.twofold_vorbis_plane(d, c), Math.min(n, length - done)), done);
    }
    return { rate, channels };
  } finally {
    x.twofold_vorbis_close(d);
    x.free(at);
  }
}

self.onmessage = ({ data: { id, bytes } }) => {
  decoder.then((x) => {
    const out = decode(x, bytes);
    self.postMessage({ id, rate: out.rate, channels: out.channels }, out.channels.map((c) => c.buffer));
  }).catch((e) => self.postMessage({ id, error: String(e) }));
};
