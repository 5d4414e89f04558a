#!/usr/bin/env python3
"""The layering check refuses an include against the graph in every kind of
folder, the web backend's among them, and a reach into a library's insides,
and passes the tree as it is.
Usage: check_test.py CHECK_SCRIPT SOURCE_DIR

Each case copies the tree's CMake lines, sources and developer document to
a temporary folder, adds one include to one file and runs the check on it
(from the sources alone: the web backend is not built here)."""
import os
import shutil
import subprocess
import sys
import tempfile

check, src = sys.argv[1], os.path.abspath(sys.argv[2])
cases = [
    # file, the include added, what the check must say
    ("platform/web/web.cpp", "board4/control.hpp", "web does not depend on board4"),
    ("platform/web/web.cpp", "game/globals.hpp", "web does not depend on game"),
    ("platform/sdl/desktop.cpp", "game/canvas.hpp", "sdl does not depend on game"),
    ("platform/headless/headless.cpp", "app/screens.hpp", "headless does not depend on app"),
    ("engine/runtime.cpp", "store/settings.hpp", "engine does not depend on store"),
    # A program may include any library, but not a library's insides.
    ("app/game_main.cpp", "platform/sdl/renderer.hpp", "which is inside sdl"),
    ("tests/second_game/game_main.cpp", "platform/sdl/window_identity.hpp", "which is inside sdl"),
    ("app/sim_main.cpp", "platform/headless/version.hpp", "which is inside headless"),
    # A library that may use another still may not reach inside it.
    ("platform/sdl/desktop.cpp", "store/disk.hpp", "which is inside store"),
    ("menu/menu.cpp", "store/disk.hpp", "which is inside store"),
]


def copy_tree(to):
    for root, dirs, files in os.walk(src):
        dirs[:] = [d for d in dirs if not d.startswith(('.', 'build')) and d not in ('node_modules', 'assets')]
        rel = os.path.relpath(root, src)
        for f in files:
            if f == 'CMakeLists.txt' or f.endswith(('.cpp', '.hpp')) or rel == 'docs':
                os.makedirs(os.path.join(to, rel), exist_ok=True)
                shutil.copy(os.path.join(root, f), os.path.join(to, rel, f))


def run(tree):
    return subprocess.run([sys.executable, check, tree], capture_output=True, text=True)


failures = []
with tempfile.TemporaryDirectory() as work:
    tree = os.path.join(work, 'tree')
    copy_tree(tree)
    r = run(tree)
    if r.returncode != 0:
        failures.append('the tree as it is fails:\n' + r.stdout)
    for file, include, said in cases:
        path = os.path.join(tree, file)
        with open(path) as f:
            before = f.read()
        with open(path, 'a') as f:
            f.write(f'#include "{include}"\n')
        r = run(tree)
        if r.returncode == 0 or said not in r.stdout:
            failures.append(f'{file} including "{include}": expected a failure saying "{said}", got '
                            f'exit {r.returncode}:\n{r.stdout}')
        with open(path, 'w') as f:
            f.write(before)

for f in failures:
    print('FAIL', f)
print(f'layering check: {len(cases) - len(failures)} of {len(cases)} refused includes found' if not failures
      else f'layering check: {len(failures)} failed')
sys.exit(1 if failures else 0)
