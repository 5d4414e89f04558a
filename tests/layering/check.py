#!/usr/bin/env python3
"""The folder graph, checked from its one source: each folder's CMakeLists.txt
line `twofold_folder_library(NAME DEPS ...)`.

  check.py SOURCE_DIR [COMPILER INCLUDES_FILE]

- The graph has no cycle.
- Every quoted include in a library's folder names a header of that library
  or of a library it lists (read from the sources, so the web backend, which
  this build may not make, is covered too). Programs (*_main.cpp) are where
  the libraries meet and may include any of them.
- A library whose line names its PUBLIC headers keeps the others to itself:
  no other folder's source or program includes them (the tests may: their
  shared library tests/support, and the test programs, which are no
  library's and are not read here).
- The graph that docs/architecture.md draws is this one.
- With a compiler and the build's include folders (INCLUDES_FILE, written by
  CMake: "twofold-NAME dir;dir;..." a line), a header of every other library
  is found exactly where the graph allows the edge: an include against the
  direction fails to build.
"""
import os
import re
import subprocess
import sys
import tempfile

src = os.path.abspath(sys.argv[1])
problems = []

# --- the graph from the folders' own lines -------------------------------
deps, folder_of, public = {}, {}, {}
line_re = re.compile(r'^\s*twofold_folder_library\(\s*([\w-]+)\s*DEPS([^)]*)\)', re.M)
for root, dirs, files in os.walk(src):
    dirs[:] = [d for d in dirs if not d.startswith(('.', 'build')) and d not in ('node_modules', 'assets')]
    if 'CMakeLists.txt' not in files:
        continue
    with open(os.path.join(root, 'CMakeLists.txt')) as f:
        found = line_re.findall(f.read())
    for name, listed in found:
        if name in deps:
            problems.append(f'library {name} is declared twice')
        words = listed.split()
        if 'PUBLIC' in words:
            public[name] = set(words[words.index('PUBLIC') + 1:])
            words = words[:words.index('PUBLIC')]
        deps[name] = words
        folder_of[name] = os.path.relpath(root, src)
    if len(found) > 1:
        problems.append(f'{os.path.relpath(root, src)} declares {len(found)} libraries: a folder is one library')
library_of = {folder: name for name, folder in folder_of.items()}
for name, ds in deps.items():
    for d in ds:
        if d not in deps:
            problems.append(f'{name} depends on {d}, which no folder declares')

# No cycle: take away libraries whose dependencies are all taken, until none is left.
left = dict(deps)
while left:
    ready = [n for n, ds in left.items() if all(d not in left for d in ds)]
    if not ready:
        problems.append('the graph has a cycle among: ' + ' '.join(sorted(left)))
        break
    for n in ready:
        del left[n]

# --- every include in the sources -----------------------------------------
include_re = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
scanned = 0
for name, folder in sorted(folder_of.items()):
    for file in sorted(os.listdir(os.path.join(src, folder))):
        if not file.endswith(('.cpp', '.hpp')) or file.endswith('_test.cpp'):
            continue
        program = file.endswith('_main.cpp')
        with open(os.path.join(src, folder, file)) as f:
            text = f.read()
        for inc in include_re.findall(text):
            target = library_of.get(os.path.dirname(inc))
            if target is None:
                problems.append(f'{folder}/{file} includes "{inc}", which is in no library')
                continue
            scanned += 1
            if not program and target != name and target not in deps[name]:
                problems.append(f'{folder}/{file} includes "{inc}": {name} does not depend on {target}')
            elif target != name and target in public and os.path.basename(inc) not in public[target] \
                    and folder != 'tests/support':
                problems.append(f'{folder}/{file} includes "{inc}", which is inside {target} (not among its PUBLIC headers)')

# --- the graph the developer document draws ---------------------------------
doc = os.path.join(src, 'docs', 'architecture.md')
with open(doc) as f:
    m = re.search(r'<!-- graph -->\n```\n(.*?)```', f.read(), re.S)
if not m:
    problems.append('docs/architecture.md has no graph block (<!-- graph --> and a fenced block)')
else:
    drawn = {}
    for row in m.group(1).splitlines():
        if not row.strip():
            continue
        lib, _, rest = row.partition(':')
        lib_name, _, folder = lib.strip().partition(' ')
        drawn[lib_name] = (folder.strip(), rest.split('#')[0].split())
    for name in sorted(set(deps) | set(drawn)):
        if name not in drawn:
            problems.append(f'docs/architecture.md: the graph lacks {name}')
        elif name not in deps:
            problems.append(f'docs/architecture.md: the graph names {name}, which no folder declares')
        else:
            folder, ds = drawn[name]
            if folder != folder_of[name] + '/':
                problems.append(f'docs/architecture.md: {name} is in {folder_of[name]}/, the graph says {folder}')
            if sorted(ds) != sorted(deps[name]):
                problems.append(f'docs/architecture.md: {name} depends on {" ".join(deps[name]) or "nothing"}, '
                                f'the graph says {" ".join(ds) or "nothing"}')

# --- the build's include folders ---------------------------------------------
pairs = 0
if len(sys.argv) > 3:
    cxx, table = sys.argv[2], sys.argv[3]
    dirs = {}
    with open(table) as f:
        for row in f:
            lib, _, ds = row.strip().partition(' ')
            dirs[lib.removeprefix('twofold-')] = [d for d in ds.split(';') if d]
    header, inside = {}, {}
    for name, folder in folder_of.items():
        hs = sorted(h for h in os.listdir(os.path.join(src, folder)) if h.endswith('.hpp'))
        shown = [h for h in hs if name not in public or h in public[name]]
        if shown:
            header[name] = f'{folder}/{shown[0]}'
        hidden = [h for h in hs if h not in shown]
        if hidden:
            inside[name] = f'{folder}/{hidden[0]}'
    with tempfile.TemporaryDirectory() as work:  # no source folder lies here
        for lib, ds in sorted(dirs.items()):
            if lib not in deps:
                problems.append(f'the build makes {lib}, which no folder declares')
                continue
            # A header each library shows, and one it keeps inside: the inside
            # one is found by the library itself alone.
            tried = [(o, h, False) for o, h in sorted(header.items())] + [(o, h, True) for o, h in sorted(inside.items())]
            for other, h, hidden in tried:
                if other not in dirs:
                    continue
                want = other == lib or (not hidden and other in deps[lib])
                r = subprocess.run([cxx, '-std=c++20', '-E', '-x', 'c++'] + [f'-I{d}' for d in ds] + ['-'],
                                   input=f'#include "{h}"\n', capture_output=True, text=True, cwd=work)
                if r.returncode == 0:
                    got = True
                elif re.search(re.escape(h) + r"(: No such file|' file not found)", r.stderr):
                    got = False
                else:
                    problems.append(f'{lib} including {h} failed otherwise:\n' + r.stderr[:400])
                    continue
                pairs += 1
                if got != want:
                    problems.append(f'{lib} may include {h}, but it is not found' if want
                                    else f'{lib} must not include {h}, but it builds')

for p in problems:
    print('layering:', p)
if not problems:
    print(f'layering: {len(deps)} libraries, {scanned} includes and {pairs} pairs match the graph')
sys.exit(1 if problems else 0)
