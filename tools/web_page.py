#!/usr/bin/env python3
"""Writes a game's own words into the web page: copies the page's files
(platform/web/page) with the texts of the game's description in place of
their marks (@NAME@, @TAGLINE@, ...), each escaped for the file it lands in.
The texts are what the game's page-texts program prints (TARGET-texts.js,
platform/web/page_texts_main.cpp). The marks the site's layout fills later
(@VERSION@, @FILES@, @EARLY@) are left; any other mark is an error.

  web_page.py TEXTS.json PAGE_DIR OUT_DIR
"""
import html
import json
import pathlib
import re
import shutil
import sys

texts_file, page, out = (pathlib.Path(a) for a in sys.argv[1:4])
t = json.loads(texts_file.read_text())
words = {k: t[k] for k in ("name", "program", "tagline", "score_word", "read_aloud", "upright_hint")}
words["canvas_width"], words["canvas_height"] = str(t["canvas"][0]), str(t["canvas"][1])


def js_string(s):  # inside '...' in a script that is inlined into the page
    return s.replace("\\", "\\\\").replace("'", "\\'").replace("\n", "\\n").replace("</", "<\\/")


def js_key(s):
    return s if re.fullmatch(r"[A-Za-z_$][\w$]*", s) else "'" + js_string(s) + "'"


# The live region's names of the screens, and the test of whether the score
# follows a screen's name (the script's `screen`).
names = "{ " + ", ".join(f"{js_key(s['screen'])}: '{js_string(s['name'])}'" for s in t["screens"]) + " }"
scored = " || ".join(f"screen === '{js_string(s['screen'])}'" for s in t["screens"] if s["with_score"])
code = {"SCREEN_NAMES": names if t["screens"] else "{}", "SCREEN_IS_SCORED": scored or "false",
        "READY_SOUNDS": "[" + ", ".join(f"'{js_string(n)}'" for n in t["ready_sounds"]) + "]"}
escape = {
    ".html": lambda s: html.escape(s, quote=True),
    ".js": js_string,
    ".webmanifest": lambda s: json.dumps(s)[1:-1],
}
later = {"VERSION", "FILES", "EARLY"}

if out.exists():
    shutil.rmtree(out)
out.mkdir(parents=True)
unknown = []
for f in sorted(page.iterdir()):
    if f.suffix not in escape:
        shutil.copy(f, out / f.name)
        continue
    text = f.read_text()
    if f.suffix == ".js":
        for key, value in code.items():
            text = text.replace("@" + key + "@", value)
    for key, value in words.items():
        text = text.replace("@" + key.upper() + "@", escape[f.suffix](value))
    unknown += [f"{f.name}: @{m}@" for m in re.findall(r"@([A-Z_]+)@", text) if m not in later]
    (out / f.name).write_text(text)
if unknown:
    sys.exit("web_page.py: marks with no text in the description: " + ", ".join(sorted(set(unknown))))
