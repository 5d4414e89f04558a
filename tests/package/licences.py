#!/usr/bin/env python3
"""Every file shipped has a licence, and every licence shipped is named.

    licences.py package ROOT SOURCE_DIR   an unpacked .deb or an install prefix
    licences.py site SITE SOURCE_DIR      the web game's site (tools/web.sh)

Each shipped file is traced back to the file of the tree it is made from
(a table below; a file it does not know fails the check, so a new kind of
file must say where it comes from), and that file's licences are read from
debian/copyright (its Files paragraphs, the last match winning). Then:

  package: the shipped copyright file holds the text of each of them, the
           shipped AppStream metadata's project_license names each by its
           SPDX id, and so does `twofold --version`;
  site:    LICENSE.txt names each by its SPDX id and holds in full every
           licence that asks for its notice in all copies, each cut font
           keeps its copyright and licence notices (name IDs 0 and 13), and
           the tree's metadata names each licence too; what the site
           takes from outside the tree (the fonts, stb_vorbis) keeps its
           copyright notice in LICENSE.txt.
"""
import fnmatch
import gzip
import os
import re
import subprocess
import sys
from pathlib import Path

SPDX = {"expat": "MIT"}           # debian/copyright's names that SPDX spells otherwise
FONT = "Bitstream-Vera"           # the system's DejaVu fonts, which the site carries cut
# The system's stb_vorbis (libstb-dev), compiled into the site's Ogg decoder.
# It offers MIT or the public domain; the site takes it under MIT, whose
# notice names its own copyright holder, so the site's LICENSE.txt must too.
STB_VORBIS = "stb_vorbis"
OUTSIDE = {FONT: ([FONT], None), STB_VORBIS: (["MIT"], "Copyright (c) 2017 Sean Barrett")}
METAINFO = "packaging/dev.twofold.Twofold.metainfo.xml.in"

# (pattern of the shipped path, what it is made from: a path of the tree, or
# FONT for the DejaVu fonts outside it).
PACKAGE_FILES = [
    (r"(.*/)?(games|bin)/twofold", ["app/game_main.cpp"]),
    (r"(.*/)?share/(games/)?twofold/(.+)", [r"assets/\3"]),
    (r"(.*/)?share/icons/hicolor/scalable/apps/dev\.twofold\.Twofold\.svg", ["assets/icon.svg"]),
    (r"(.*/)?share/icons/hicolor/(\d+)x\d+/apps/dev\.twofold\.Twofold\.png", [r"packaging/icons/twofold-\2.png"]),
    (r"(.*/)?share/applications/dev\.twofold\.Twofold\.desktop", ["packaging/dev.twofold.Twofold.desktop"]),
    (r"(.*/)?share/metainfo/dev\.twofold\.Twofold\.metainfo\.xml", [METAINFO]),
    (r"(.*/)?share/man/man6/twofold\.6(\.gz)?", ["packaging/twofold.6.in"]),
    (r"(.*/)?share/doc/twofold/copyright", ["debian/copyright"]),
    (r"(.*/)?share/doc/twofold/changelog(\.Debian)?\.gz", ["debian/changelog"]),
]
SITE_FILES = [
    (r"(index\.html|sw\.js|manifest\.webmanifest)", [r"platform/web/page/\1"]),
    (r"twofold\.(js|wasm)", ["platform/web/CMakeLists.txt"]),
    (r"twofold-vorbis\.wasm", ["platform/web/vorbis_main.cpp", STB_VORBIS]),
    (r"(vorbis-worker|twofold-replay)\.js", [r"platform/web/page/\1.js"]),
    (r"assets/fonts\.web", ["assets/fonts.manifest"]),
    (r"assets/(.+)", [r"assets/\1"]),
    # A tile of the art with a digit drawn in DejaVu Sans Bold (tools/web.sh).
    (r"icons/icon-[a-z0-9-]+\.png", ["assets/sprites/spr_bg3.svg", FONT]),
    (r"fonts/[^/]+\.woff2", [FONT]),
    (r"LICENSE\.txt", ["LICENSE"]),
]

failures = []


def fail(message):
    failures.append(message)


def paragraphs(text):
    return [p for p in re.split(r"\n\s*\n", text) if p.strip()]


def fields(paragraph):
    """The fields of a DEP-5 paragraph: name -> (first line, continuation lines)."""
    out, name = {}, None
    for line in paragraph.splitlines():
        if line.startswith("#"):
            continue
        if line[:1] in (" ", "\t") and name:
            out[name][1].append(line[1:])
        elif ":" in line:
            name, value = line.split(":", 1)
            name = name.strip().lower()
            out[name] = (value.strip(), [])
    return out


def read_copyright(path):
    """(Files paragraphs as (patterns, licences)), {licence name: its text})."""
    files, texts = [], {}
    for p in paragraphs(Path(path).read_text(encoding="utf-8")):
        f = fields(p)
        if "license" not in f:
            continue
        expression, text = f["license"]
        if "files" in f:
            patterns = (f["files"][0] + " " + " ".join(f["files"][1])).split()
            names = [n.strip("() ") for n in re.split(r"\s+(?:and|or)\s+", expression, flags=re.I)]
            files.append((patterns, names))
        else:
            texts[expression.lower()] = "\n".join(line for line in text if line.strip() != ".")
    return files, texts


def licences_of(source, files):
    found = None
    for patterns, names in files:
        if any(fnmatch.fnmatchcase(source, pat) for pat in patterns):
            found = names          # the last match wins
    return found


def spdx(name):
    return SPDX.get(name.lower(), name)


def squash(text):
    return " ".join(text.split())


# The copyright notices of what the tree takes from outside -> the shipped
# files that carry it (filled by trace()).
notices = {}


def trace(shipped, table, src, files):
    """The licences of every shipped file, by SPDX id -> the files that carry it."""
    needed = {}
    for path in shipped:
        for pattern, sources in table:
            m = re.fullmatch(pattern, path)
            if m:
                break
        else:
            fail("%s: shipped, but nothing says what it is made from (tests/package/licences.py's tables)" % path)
            continue
        for source in sources:
            if source in OUTSIDE:
                names, notice = OUTSIDE[source]
                if notice:
                    notices.setdefault(notice, []).append(path)
            else:
                source = m.expand(source)
                if not (src / source).exists():
                    fail("%s: made from %s, which is not in the tree" % (path, source))
                    continue
                names = licences_of(source, files)
                if not names:
                    fail("%s (from %s): no Files paragraph of debian/copyright covers it" % (path, source))
                    continue
            for n in names:
                needed.setdefault(spdx(n), []).append(path)
    return needed


def project_licences(metainfo_text):
    m = re.search(r"<project_license>([^<]*)</project_license>", metainfo_text)
    if not m:
        return set()
    return set(re.findall(r"[A-Za-z0-9.+-]+", m.group(1))) - {"AND", "OR", "WITH"}


def check_package(root, src, files):
    shipped = sorted(str(p.relative_to(root)) for p in root.rglob("*") if p.is_file() or p.is_symlink())
    shipped = [s for s in shipped if not s.startswith("DEBIAN/")]
    needed = trace(shipped, PACKAGE_FILES, src, files)
    copyright_file = next((root / s for s in shipped if re.fullmatch(PACKAGE_FILES[7][0], s)), None)
    metainfo_file = next((root / s for s in shipped if re.fullmatch(PACKAGE_FILES[5][0], s)), None)
    game = next((root / s for s in shipped if re.fullmatch(PACKAGE_FILES[0][0], s)), None)
    if not copyright_file:
        fail("the package ships no copyright file")
        texts = {}
    else:
        texts = {spdx(k): v for k, v in read_copyright(copyright_file)[1].items()}
    named = project_licences(metainfo_file.read_text(encoding="utf-8")) if metainfo_file else set()
    if not metainfo_file:
        fail("the package ships no AppStream metadata")
    version = ""
    if game:
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        version = subprocess.run([str(game), "--version"], capture_output=True, text=True, env=env).stdout
    else:
        fail("the package ships no game")
    for licence, paths in sorted(needed.items()):
        lower = {k.lower(): v for k, v in texts.items()}
        if not lower.get(licence.lower(), "").strip():
            fail("%s (%s, ...): the shipped copyright file has no text of that licence" % (licence, paths[0]))
        if licence not in named:
            fail("%s (%s, ...): the metadata's project_license does not name it" % (licence, paths[0]))
        if "(%s)" % licence not in version:
            fail("%s (%s, ...): twofold --version does not name it: %r" % (licence, paths[0], version))
    return needed


def check_site(site, src, files, texts):
    shipped = sorted(str(p.relative_to(site)) for p in site.rglob("*") if p.is_file())
    needed = trace(shipped, SITE_FILES, src, files)
    licence_file = site / "LICENSE.txt"
    summary = licence_file.read_text(encoding="utf-8") if licence_file.exists() else ""
    if not summary:
        fail("the site carries no LICENSE.txt")
    named = project_licences((src / METAINFO).read_text(encoding="utf-8"))
    for licence, paths in sorted(needed.items()):
        if "(%s)" % licence not in summary:
            fail("%s (%s, ...): the site's LICENSE.txt does not name it" % (licence, paths[0]))
        text = {spdx(k).lower(): v for k, v in texts.items()}.get(licence.lower(), "")
        # A licence that asks for its notice in every copy goes with the copy.
        if "in all copies" in squash(text) and squash(text) not in squash(summary):
            fail("%s (%s, ...): the site's LICENSE.txt does not hold its text, which every copy must carry"
                 % (licence, paths[0]))
        if licence not in named:
            fail("%s (%s, ...): the metadata's project_license does not name it" % (licence, paths[0]))
    for notice, paths in sorted(notices.items()):
        if squash(notice) not in squash(summary):
            fail("%s: the site's LICENSE.txt does not carry its notice %r" % (paths[0], notice))
    fonts = [site / s for s in shipped if s.endswith(".woff2")]
    if fonts:
        from fontTools.ttLib import TTFont
        for font in fonts:
            name = TTFont(str(font))["name"]
            notice = name.getDebugName(0) or ""
            terms = name.getDebugName(13) or ""
            if "Bitstream" not in notice or "Permission is hereby granted" not in terms:
                fail("%s: the cut font lost its copyright (name ID 0) or licence (13) notice" % font.name)
    return needed


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("package", "site"):
        sys.exit(__doc__)
    kind, where, src = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3])
    files, texts = read_copyright(src / "debian/copyright")
    if kind == "package":
        needed = check_package(where, src, files)
    else:
        needed = check_site(where, src, files, texts)
    for f in failures:
        print("licences.py: " + f, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("licences: %s: %s" % (kind, "; ".join("%s (%d files)" % (k, len(v)) for k, v in sorted(needed.items()))))


if __name__ == "__main__":
    main()
