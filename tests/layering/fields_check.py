#!/usr/bin/env python3
"""Every double (or row of doubles) a game kind declares, itself or through a
base of the game's, is in its field list (TF_FIELDS, or the hand-written
fields() of a kind whose fields are rows of cells), and the list names nothing
the kind does not declare: a field left out would silently vanish from every
trace and test message. Usage: fields_check.py SOURCE_ROOT"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
folders = ["game", "store", "ui", "music", "board", "board4", "board3", "score", "challenge", "menu", "app"]
head_re = re.compile(r"\b(?:class|struct)\s+(\w+)(?:\s+final)?\s*(?::\s*([^{;]*))?\{")


def body_at(text, brace):
    depth = 0
    for i in range(brace, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return text[brace + 1:i]
    return ""


def top_level(body):
    out, depth = [], 0
    for ch in body:
        if ch == "{":
            depth += 1
        elif ch == "}":
            depth -= 1
            if depth == 0:
                out.append(";")  # a function body ends a member as a semicolon does
        elif depth == 0:
            out.append(ch)
    return "".join(out)


def doubles(body):
    names = []
    for stmt in top_level(body).split(";"):
        stmt = re.sub(r"^\s*(?:(?:public|private|protected)\s*:\s*)*", "", stmt).strip()
        a = re.match(r"std::array<\s*double\s*,[^>]*>\s*(\w+)\s*(?:\{\s*\})?$", stmt)
        if a:  # a row of values, one field each
            names.append(a.group(1))
            continue
        m = re.match(r"double\s+([^()]*)$", stmt)
        if not m:
            continue
        for part in m.group(1).split(","):
            name = part.split("=")[0].strip()
            if re.fullmatch(r"\w+", name):
                names.append(name)
    return names


classes = {}  # name -> (header, bases, declared doubles, listed fields or None)
for folder in folders:
    for header in sorted((root / folder).glob("*.hpp")):
        text = re.sub(r"//[^\n]*", "", header.read_text())
        text = re.sub(r"\bTF_KIND\([^)]*\)", ";", text)
        for m in head_re.finditer(text):
            body = body_at(text, m.end() - 1)
            bases = [re.sub(r"<.*", "", b.replace("public", "").strip()).split("::")[-1]
                     for b in (m.group(2) or "").split(",") if b.strip()]
            fm = re.search(r"TF_FIELDS\(([^)]*)\)", body)
            listed = [n.strip() for n in fm.group(1).split(",") if n.strip()] if fm else None
            hand = re.search(r"\bvoid\s+fields\s*\([^)]*\)[^{;]*\{", body)
            if listed is None and hand:
                # a hand-written list (arrays of cells): the fields it hands on
                listed = re.findall(r"\.field\([^,]+,\s*(\w+)\s*[\[)]", body_at(body, hand.end() - 1))
            classes[m.group(1)] = (header.relative_to(root), bases, doubles(body), listed)


def declared(name, seen=()):
    if name not in classes or name in seen:
        return []
    _, bases, own, _ = classes[name]
    return own + [d for b in bases for d in declared(b, seen + (name,))]


# Fields of a shared base that one kind does not have in its design: the 3x3
# board's controller shares the 4x4 one's base but never had its third move
# and use flags.
NOT_TRACED = {"game3_control": {"move3", "used", "used2"}}

problems, kinds = [], 0
for name, (header, _, _, listed) in classes.items():
    if listed is None:
        continue
    kinds += 1
    have = [n for n in declared(name) if n not in NOT_TRACED.get(name, ())]
    problems += [f"{header}: {name} declares {n} but its TF_FIELDS leaves it out" for n in have if n not in listed]
    problems += [f"{header}: {name} lists {n}, which it does not declare" for n in listed if n not in have]
for p in problems:
    print(p)
print(f"fields check: {kinds} kinds with a field list, {len(problems)} problems")
sys.exit(1 if problems or kinds == 0 else 0)
