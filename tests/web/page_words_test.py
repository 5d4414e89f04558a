#!/usr/bin/env python3
"""tools/web_page.py writes a game's words into the real page, each escaped
for the file it lands in, so that a name with quotes or angle brackets
neither breaks the page nor its script; and a mark the description has no
text for is refused, not left in the page.
Usage: page_words_test.py WEB_PAGE_PY SOURCE_DIR"""
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

tool, src = sys.argv[1], os.path.abspath(sys.argv[2])
page = os.path.join(src, 'platform', 'web', 'page')
failures = []
name = 'Tom\'s <Lamp> & "Co"'
texts = {
    'name': name, 'program': 'lamp', 'tagline': 'It lights\nup.', 'score_word': 'taps', 'read_aloud': 'Read',
    'upright_hint': 'Upright', 'canvas': [480, 600], 'ready_sounds': ['snd_on'],
    'screens': [{'screen': 'room', 'name': 'Lamp room', 'with_score': True},
                {'screen': 'back-room', 'name': "Tom's room", 'with_score': False}],
}


def fill(work, page_dir, words):
    with open(os.path.join(work, 'texts.json'), 'w') as f:
        json.dump(words, f)
    out = os.path.join(work, 'out')
    r = subprocess.run([sys.executable, tool, os.path.join(work, 'texts.json'), page_dir, out],
                       capture_output=True, text=True)
    return r, out


with tempfile.TemporaryDirectory() as work:
    r, out = fill(work, page, texts)
    if r.returncode != 0:
        failures.append('the page with a quoted name fails: ' + r.stderr)
    else:
        read = lambda f: open(os.path.join(out, f)).read()
        index, script, manifest = read('index.html'), read('twofold-page.js'), read('manifest.webmanifest')
        checks = [
            ('the title', f'<title>{html.escape(name)}</title>' in index),
            ('the tagline in its attribute', 'content="It lights\nup."' in index),
            ('the manifest reads back', json.loads(manifest)['name'] == name),
            ('the script keeps the name in one string', "'Tom\\'s <Lamp> & \"Co\" needs a browser" in script),
            ('a screen name that is no identifier', "{ room: 'Lamp room', 'back-room': 'Tom\\'s room' }" in script),
            ('the scored screens', "const board = screen === 'room';" in script),
            ('the sounds', "for (const name of ['snd_on'])" in script),
            ('the lock', "const LOCK = 'lamp-play';" in script),
            ('the canvas in the layout', '480 / 600' in index and '640' not in index),
        ]
        failures += [f'{what}: not as expected' for what, ok in checks if not ok]
        left = sorted(set(re.findall(r'@[A-Z_]+@', index + script + manifest + read('sw.js'))))
        if left != ['@EARLY@', '@FILES@', '@VERSION@']:
            failures.append(f'marks left for later: {left}')
        if 'Twofold' in index + script + manifest:
            failures.append('Twofold is still named in the page')
    # A mark the description has no text for.
    copy = os.path.join(work, 'page')
    shutil.copytree(page, copy)
    with open(os.path.join(copy, 'index.html'), 'a') as f:
        f.write('<p>@AUTHOR@</p>\n')
    r, _ = fill(work, copy, texts)
    if r.returncode == 0 or '@AUTHOR@' not in r.stderr:
        failures.append(f'an unknown mark: exit {r.returncode}, {r.stderr!r}')

for f in failures:
    print('FAIL', f)
print('page words: ' + ('all checks passed' if not failures else f'{len(failures)} failed'))
sys.exit(1 if failures else 0)
