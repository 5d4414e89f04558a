#!/usr/bin/env python3
"""The field-list check finds what a kind leaves out of its list in every
form a member is written in, and passes a kind that lists all of them.
Usage: fields_check_test.py CHECK_SCRIPT"""
import pathlib
import subprocess
import sys
import tempfile

check = sys.argv[1]
HEAD = "#pragma once\nnamespace tf {\n"
TAIL = "}  // namespace tf\n"
# A kind that lists all its values, each written in another form.
GOOD = """
double seed();
class good : public Entity {
public:
    TF_KIND("good")
    double a = 0, b = seed();
    double c{1}, d{2};
    double e = seed(), f = 3;
    double traced_as_g = 0;
    std::array<double, 4> row{};
    static constexpr double kLimit = 9;  // a constant, not a value
    double twice() const { return a * 2; }
    void on_update() override { a += 1; }
    TF_FIELDS(a, b, c, d, e, f, (g, traced_as_g), row)
private:
    int count_ = 0;  // bookkeeping
};
"""
cases = [
    ("a value from a call", "double x = seed();", "declares x"),
    ("a second declarator from a call", "double y = 0, x = seed();", "declares x"),
    ("a braced value after another", "double y{1}, x{2};", "declares x"),
    ("a whole number", "int x = 0;", "declares int x"),
    ("a flag", "bool x = false;", "declares bool x"),
]

failures = []


def run(tree):
    with tempfile.TemporaryDirectory() as d:
        for name, text in tree.items():
            p = pathlib.Path(d) / name
            p.parent.mkdir(parents=True, exist_ok=True)
            p.write_text(text)
        r = subprocess.run([sys.executable, check, d], capture_output=True, text=True)
        return r.returncode, r.stdout


lib = {"kinds/CMakeLists.txt": "twofold_folder_library(kinds DEPS engine)\n"}
code, out = run({**lib, "kinds/good.hpp": HEAD + GOOD + TAIL})
if code != 0:
    failures.append("a kind listing every value fails:\n" + out)
# Two entries traced by one name: the trace would show one of them.
twice = HEAD + """
class twice : public Entity {
public:
    TF_KIND("twice")
    double a = 0, b = 0;
    TF_FIELDS(a, (a, b))
};
""" + TAIL
code, out = run({**lib, "kinds/twice.hpp": twice})
if code == 0 or "twice traces two fields as a" not in out:
    failures.append("two fields traced by one name are not found:\n" + out)
# The developer document's name table against the field lists: a pair the
# code traces under another name and the table lacks, or one the table maps
# and no list does, fails.
HEAD_ROW = "## Names in the trace and in the code\n\n| kind | trace | C++ |\n| --- | --- | --- |\n"
GOOD_ROW = "| `good` | `g` | `traced_as_g` |\n"
STALE_ROW = "| | `h1..2` | `gone1..2` |\n"
for what, table, said in [
    ("a table that maps every renamed field", HEAD_ROW + GOOD_ROW, None),
    ("a table without the renamed field", HEAD_ROW, "the name table lacks g -> traced_as_g"),
    ("a table with a pair no list has", HEAD_ROW + GOOD_ROW + STALE_ROW,
     "the name table maps h2 -> gone2, which no field list does"),
]:
    doc = {"docs/architecture.md": "# Developers\n\n" + table + "\n## Next\n\n| trace | C++ |\n| --- | --- |\n| `z` | `y` |\n"}
    code, out = run({**lib, "kinds/good.hpp": HEAD + GOOD + TAIL, **doc})
    if said is None and code != 0:
        failures.append(f"{what} fails:\n{out}")
    if said is not None and (code == 0 or said not in out):
        failures.append(f"{what}: the check does not say '{said}':\n{out}")
for what, member, said in cases:
    kind = f"""
class left : public Entity {{
public:
    TF_KIND("left")
    {member}
    double y2 = 0;
    TF_FIELDS(y2{", y" if "double y" in member else ""})
}};
// A kind without a list of its own declares into its base's list.
class base : public Entity {{
public:
    double z = 0;
    TF_FIELDS(z)
}};
class derived final : public base {{
public:
    TF_KIND("derived")
    {member}
}};
"""
    code, out = run({**lib, "kinds/left.hpp": HEAD + kind + TAIL})
    if code == 0:
        failures.append(f"{what} ({member}) is not found:\n{out}")
    for k in ("left", "derived"):
        if f"{k} {said}" not in out:
            failures.append(f"{what} ({member}) in {k}: the check does not say '{k} {said}':\n{out}")

for f in failures:
    print("fields check test:", f)
print(f"fields check test: {len(cases) + 5} cases, {len(failures)} failures")
sys.exit(1 if failures else 0)
