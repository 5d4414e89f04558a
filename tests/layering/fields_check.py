#!/usr/bin/env python3
"""Every value a game kind (or the game's state) declares, itself or through a
base of the game's, is in its field list (TF_FIELDS, or a hand-written
fields() for rows of cells and the globals), the list names nothing the
kind does not declare, and no two of its entries are traced by one name: a
field left out would silently vanish from every trace and test message, and
two under one name would hide one of them. Every field traced under another
name than its member's has its row in the developer document's name table,
and the table maps nothing the field lists do not. A member of another number type (int, bool, ...)
is refused, since no field list can name it; members named with a trailing
"_" are a kind's bookkeeping and stay out of the trace.

Usage: fields_check.py SOURCE_ROOT
The game's folders are those whose CMakeLists.txt declares a library, but
the engine and the backends (they declare no kind)."""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
folders = []
for cm in sorted(root.rglob("CMakeLists.txt")):
    rel = cm.parent.relative_to(root)
    if rel.parts and (rel.parts[0] in ("engine", "platform", "tests") or rel.parts[0].startswith((".", "build"))):
        continue
    if re.search(r"^\s*twofold_folder_library\(", cm.read_text(), re.M):
        folders.append(cm.parent)
head_re = re.compile(r"\b(?:class|struct)\s+(\w+)(?:\s+final)?\s*(?::\s*([^{;]*))?\{")
number_types = r"(?:double|float|bool|char|int|long|short|unsigned|signed|std::size_t|std::u?int\d+_t)"
decl_re = re.compile(r"(?:mutable\s+)?(" + number_types + r"(?:\s+(?:int|long|short|unsigned))*)\s+(.*)$", re.S)
body_after = re.compile(r"(?:\)|\bconst|\boverride|\bfinal|\bnoexcept)\s*$")

# Fields of a shared base that one kind does not have in its design: the 3x3
# board's controller shares the 4x4 one's base but never had its third move
# and use flags.
NOT_TRACED = {"game3_control": {"travelled3", "carried_merged", "next_to_end_merged"}}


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


def closing(text, paren):
    """Where the parenthesis opened at `paren` closes."""
    depth = 0
    for i in range(paren, len(text)):
        depth += {"(": 1, ")": -1}.get(text[i], 0)
        if depth == 0:
            return i
    return len(text)


def entry(text):
    """(trace name, member) of a TF_FIELDS entry: `member` or `(name, member)`."""
    pair = re.fullmatch(r"\s*\(\s*(\w+)\s*,\s*(\w+)\s*\)\s*", text)
    if pair:
        return pair.group(1), pair.group(2)
    return text.strip(), text.strip()


def top_level(body):
    """The class body at its own level: a function body ends a member as a
    semicolon does; an initializer in braces stays as {}."""
    out, depth, is_body = [], 0, False
    for ch in body:
        if ch == "{":
            if depth == 0:
                is_body = bool(body_after.search("".join(out)))
                if not is_body:
                    out.append("{")
            depth += 1
        elif ch == "}":
            depth -= 1
            if depth == 0:
                out.append(";" if is_body else "}")
        elif depth == 0:
            out.append(ch)
    return "".join(out)


def split_top(text, sep=","):
    parts, depth, cur = [], 0, []
    for ch in text:
        if ch in "([{<":
            depth += 1
        elif ch in ")]}>":
            depth -= 1
        if ch == sep and depth == 0:
            parts.append("".join(cur))
            cur = []
        else:
            cur.append(ch)
    parts.append("".join(cur))
    return parts


def members(body):
    """(name, type) of every data member of a number type or a row of doubles."""
    found = []
    for stmt in top_level(body).split(";"):
        stmt = re.sub(r"^\s*(?:(?:public|private|protected)\s*:\s*)*", "", stmt).strip()
        if re.match(r"(?:static|using|typedef|friend|template|virtual|explicit|return)\b", stmt):
            continue
        a = re.match(r"(?:mutable\s+)?std::array<\s*double\s*,[^>]*>\s*(\w+)\s*(?:\{\s*\}|=.*)?$", stmt, re.S)
        if a:  # a row of values, one field each
            found.append((a.group(1), "double"))
            continue
        m = decl_re.match(stmt)
        if not m:
            continue
        kind = re.sub(r"\s+", " ", m.group(1))
        declarators = split_top(m.group(2))
        if re.match(r"\s*\w+\s*\(", declarators[0]):
            continue  # a function
        for d in declarators:
            name = re.match(r"\s*(\w+)", d)
            if name:
                found.append((name.group(1), kind))
    return found


classes = {}  # name -> (header, bases, declared members, listed fields or None, is a kind)
for folder in folders:
    for header in sorted(folder.glob("*.hpp")):
        text = re.sub(r"//[^\n]*", "", header.read_text())
        for m in head_re.finditer(text):
            body = body_at(text, m.end() - 1)
            kind = bool(re.search(r"\bTF_KIND\(", body))
            body = re.sub(r"\bTF_KIND\([^)]*\)", ";", body)
            bases = [re.sub(r"<.*", "", re.sub(r"\b(public|protected|private|virtual)\b", "", b).strip()).split("::")[-1]
                     for b in split_top(m.group(2) or "") if b.strip()]
            fm = re.search(r"\bTF_FIELDS\(", body)
            listed = None
            if fm:
                end = closing(body, fm.end() - 1)
                listed = [entry(e) for e in split_top(body[fm.end():end]) if e.strip()]
                body = body[:fm.start()] + ";" + body[end + 1:]
            hand = re.search(r"\bvoid\s+fields\s*\([^)]*\)[^{;]*\{", body)
            if listed is None and hand:
                # a hand-written list (arrays of cells, the globals): the fields it hands on
                listed = [(t.strip(), member) for t, member in
                          re.findall(r"\.field\(([^,]+),\s*(\w+)\s*[\[)]", body_at(body, hand.end() - 1))]
            classes[m.group(1)] = (header.relative_to(root), bases, members(body), listed,
                                   kind or "GameState" in bases)


def declared(name, seen=()):
    if name not in classes or name in seen:
        return []
    _, bases, own, _, _ = classes[name]
    # A name ending in "_" is a kind's own bookkeeping (a cached count, a
    # flag for its next step, its number), no value of the game.
    own = [(n, t) for n, t in own if not n.endswith("_")]
    return own + [d for b in bases for d in declared(b, seen + (name,))]


def field_list(name, seen=()):
    """The list a kind's trace takes: its own, else the nearest base's."""
    if name not in classes or name in seen:
        return None
    _, bases, _, listed, _ = classes[name]
    if listed is not None:
        return listed
    for b in bases:
        got = field_list(b, seen + (name,))
        if got is not None:
            return got
    return None


problems, kinds = [], 0
for name, (header, _, _, own_list, is_kind) in classes.items():
    if not is_kind and own_list is None:
        continue
    kinds += 1
    entries = field_list(name) or []
    listed = [m for _, m in entries]
    traced = [t for t, _ in entries]
    problems += [f"{header}: {name} traces two fields as {t}" for t in sorted(set(traced)) if traced.count(t) > 1]
    have = [(n, t) for n, t in declared(name) if n not in NOT_TRACED.get(name, ())]
    names = [n for n, _ in have]
    for n, t in have:
        if t != "double":
            problems.append(f"{header}: {name} declares {t} {n}: a kind's values are doubles, which its list names")
        elif n not in listed:
            problems.append(f"{header}: {name} declares {n} but its field list leaves it out")
    problems += [f"{header}: {name} lists {n}, which it does not declare" for n in listed if n not in names]


# The developer document's name tables (a table with a "trace" and a "C++"
# column, in its section on names) map every field the code traces under
# another name, and name no such pair the code does not have.
def name_tables(text):
    section = re.search(r"^## Names in the trace and in the code\n(.*?)(?=^## |\Z)", text, re.M | re.S)
    pairs, columns = set(), None
    for row in (section.group(1) if section else "").splitlines():
        if not row.startswith("|"):
            columns = None
            continue
        cells = [c.strip() for c in row.strip().strip("|").split("|")]
        if columns is None:
            columns = (cells.index("trace"), cells.index("C++")) if "trace" in cells and "C++" in cells else ()
            continue
        if not columns or all(c and set(c) <= set("-: ") for c in cells):  # none, or the rule under the head
            continue
        names = []
        for cell in (cells[columns[0]], cells[columns[1]]):
            items = []
            for item in re.findall(r"`([^`]+)`", cell):
                span = re.fullmatch(r"(\w*?)(\d+)\.\.(\d+)", item)
                items += [f"{span.group(1)}{i}" for i in range(int(span.group(2)), int(span.group(3)) + 1)] if span else [item]
            names.append(items)
        if len(names[0]) != len(names[1]):
            problems.append(f"docs/architecture.md: the row {row.strip()} pairs {len(names[0])} trace names with {len(names[1])} C++ names")
            continue
        pairs |= {(t, m) for t, m in zip(*names) if re.fullmatch(r"\w+", t) and re.fullmatch(r"\w+", m) and t != m}
    return pairs, bool(section)


doc = root / "docs" / "architecture.md"
if doc.exists():
    in_code = set()
    for name, (header, _, _, own_list, _) in classes.items():
        for t, m in own_list or []:
            t = t[1:-1] if t.startswith('"') and t.endswith('"') else t
            if re.fullmatch(r"\w+", t) and t != m:
                in_code.add((t, m))
    in_doc, has_section = name_tables(doc.read_text())
    if not has_section:
        problems.append("docs/architecture.md has no section \"Names in the trace and in the code\"")
    problems += [f"docs/architecture.md: the name table lacks {t} -> {m}" for t, m in sorted(in_code - in_doc)]
    problems += [f"docs/architecture.md: the name table maps {t} -> {m}, which no field list does"
                 for t, m in sorted(in_doc - in_code)]

for p in problems:
    print(p)
print(f"fields check: {kinds} kinds with a field list, {len(problems)} problems")
sys.exit(1 if problems or kinds == 0 else 0)
