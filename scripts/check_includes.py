#!/usr/bin/env python3
"""Holds the include rules of src/: every include points down.

    runtime  <-  et  <-  files  <-  run        hgrvet
                          ^
                          kit                   what the companion programs share
                          ^
                          tools/<name>          one companion program

A layer may include itself and the layers below it: the kit never includes
run/ or a tool, a tool never includes run/ or another tool. System headers of
one operating system (<unistd.h>, <windows.h>, <sys/...>, ...) stand only in
the platform layer, src/runtime/platform_*.

Inside the kit the folders stand in one order, bottom first (KIT_ORDER):

    base  <-  report  <-  output  <-  cli  <-  hgrvet  <-  weather  <-  check  <-  batch

A folder of the kit may include itself and the folders before it. Inside one
folder of the kit the pieces (a header and its source count as one piece) do
not include each other round in a circle.

    check_includes.py SRC_DIR     checks the tree, one line per broken rule
    check_includes.py --self-test checks the checker on a small tree of its own

Exit status 0 when every include keeps the rules, 1 otherwise.
"""
import os
import re
import sys
import tempfile

# What each layer may include (the first folder of a quoted include).
ALLOWED = {
    "runtime": {"runtime"},
    "et": {"runtime", "et"},
    "files": {"runtime", "et", "files"},
    "run": {"runtime", "et", "files", "run"},
    "kit": {"runtime", "et", "files", "kit"},
    "tools": {"runtime", "et", "files", "kit", "tools"},
}
# The kit's folders, bottom first: each may include itself and those before it.
KIT_ORDER = ["base", "report", "output", "cli", "hgrvet", "weather", "check", "batch"]
KIT_RANK = {folder: rank for rank, folder in enumerate(KIT_ORDER)}
# Headers that name no layer: written by CMake into the build folder.
GENERATED = {"hgrvet_version.h"}
SYSTEM_ONLY_IN_PLATFORM = re.compile(r"^(unistd\.h|windows\.h|fcntl\.h|io\.h|direct\.h|process\.h|sys/.*)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCE = (".h", ".hpp", ".cpp", ".cc")


def layer_of(rel):
    """('tools', 'batch') for tools/batch/batch.cpp, ('kit', None) for kit/cli/tool.h."""
    parts = rel.split("/")
    if parts[0] == "tools" and len(parts) > 2:
        return parts[0], parts[1]
    return parts[0], None


def kit_folder(rel):
    """'weather' for kit/weather/csv.cpp; None outside the kit or for a file at its top."""
    parts = rel.split("/")
    return parts[1] if parts[0] == "kit" and len(parts) > 2 else None


def piece_of(rel):
    """kit/weather/csv for kit/weather/csv.h and kit/weather/csv.cpp."""
    return os.path.splitext(rel)[0]


def kit_include_problem(rel, target):
    """What is wrong with a kit file including another file of the kit, or None."""
    here, there = kit_folder(rel), kit_folder(target)
    if here not in KIT_RANK or there is None:
        return None  # a file outside the order is named once, on its own
    if there not in KIT_RANK:
        return f'kit/{here}/ includes "{target}" (kit/{there}/ is not in the kit\'s order: add it to KIT_ORDER)'
    if KIT_RANK[there] > KIT_RANK[here]:
        return (f'kit/{here}/ includes "{target}" (kit/{there}/ is above kit/{here}/ in the kit\'s order: '
                f"move what it needs down, or this file up)")
    return None


def circles(edges):
    """The circles of pieces that include each other, each once: its pieces in
    the order they include one another, from the first by name back to it."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(set(group))

    for v in sorted(edges):
        if v not in index:
            visit(v)
    found = []
    for group in groups:
        start = min(group)
        # The shortest way round from the first piece back to it, inside the group.
        paths = {w: [start, w] for w in sorted(edges[start]) if w in group}
        queue = list(paths)
        while start not in paths:
            v = queue.pop(0)
            for w in sorted(edges.get(v, ())):
                if w in group and w not in paths:
                    paths[w] = paths[v] + [w]
                    queue.append(w)
        found.append(paths[start])
    return sorted(found)


def check_tree(src):
    problems = []
    # Inside each folder of the kit: piece -> {piece it includes: "file:line" of the include}.
    kit_edges = {}
    for root, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith(SOURCE):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            layer, program = layer_of(rel)
            if layer not in ALLOWED:
                problems.append(f"{rel}: in no layer ({layer}/ is not one of {', '.join(sorted(ALLOWED))})")
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, target = m.groups()
                    where = f"{rel}:{number}"
                    if kind == "<":
                        platform = layer == "runtime" and name.startswith("platform_")
                        if SYSTEM_ONLY_IN_PLATFORM.match(target) and not platform:
                            problems.append(f"{where}: <{target}> outside the platform layer (src/runtime/platform_*)")
                        continue
                    if target in GENERATED:
                        continue
                    tparts = target.split("/")
                    if len(tparts) < 2:
                        problems.append(f'{where}: "{target}" names no layer (write it as LAYER/...)')
                        continue
                    tlayer, tprogram = layer_of(target)
                    if tlayer not in ALLOWED[layer]:
                        problems.append(f'{where}: {layer}/ includes "{target}" ({tlayer}/ is above it or beside it)')
                    elif layer == "tools" and tlayer == "tools" and tprogram != program:
                        problems.append(f'{where}: tools/{program} includes "{target}" (another program)')
                    elif layer == "kit" and tlayer == "kit":
                        wrong = kit_include_problem(rel, target)
                        if wrong:
                            problems.append(f"{where}: {wrong}")
                        elif kit_folder(rel) == kit_folder(target) and piece_of(rel) != piece_of(target):
                            kit_edges.setdefault(piece_of(rel), {}).setdefault(piece_of(target), where)
            if layer == "kit" and kit_folder(rel) is None:
                problems.append(f"{rel}: at the top of kit/ (put it in one of the kit's folders: {', '.join(KIT_ORDER)})")
            elif layer == "kit" and kit_folder(rel) not in KIT_RANK:
                problems.append(f"{rel}: kit/{kit_folder(rel)}/ is not in the kit's order (add it to KIT_ORDER)")
    for circle in circles(kit_edges):
        where = kit_edges[circle[0]][circle[1]]
        names = " -> ".join(p.rsplit("/", 1)[1] for p in circle)
        problems.append(f"{where}: the pieces of kit/{kit_folder(circle[0])}/ include each other in a circle "
                        f"({names}): move what they share into one of them, or into a piece of its own")
    return problems


# The self-test: (file, its text, how many problems it holds[, a text the
# problem holds]).
SELF_TEST_TREE = [
    ("runtime/units.cpp", '#include "runtime/units.h"\n#include <cstdio>\n', 0),
    ("runtime/platform_posix.cpp", "#include <unistd.h>\n#include <sys/stat.h>\n", 0),
    ("runtime/io.cpp", '#include "et/real.h"\n', 1),
    ("runtime/startup.cpp", "#include <unistd.h>\n", 1),
    ("et/daylit.cpp", '#include "runtime/checks.h"\n#include "files/daily_input.h"\n', 1),
    ("files/daily_input.cpp", '#include "et/real.h"\n#include "run/statements.h"\n', 1),
    ("run/program.cpp", '#include "files/daily_input.h"\n#include "kit/cli/tool.h"\n', 1),
    ("kit/cli/tool.cpp", '#include "kit/cli/tool.h"\n#include "hgrvet_version.h"\n#include "files/output_file.h"\n', 0),
    ("kit/hgrvet/sites.cpp", '#include "run/statements.h"\n', 1),
    ("kit/weather/csv.cpp", '#include "tools/calibrate/app.h"\n#include <windows.h>\n', 2),
    # The kit's order: down and within a folder, yes; up, no.
    ("kit/base/failure.cpp", '#include "kit/base/failure.h"\n#include "runtime/platform_process.h"\n', 0),
    ("kit/base/text_out.cpp", '#include "kit/base/text_out.h"\n#include "kit/cli/tool.h"\n', 1, "kit/cli/ is above"),
    ("kit/weather/fill.cpp", '#include "kit/weather/fill.h"\n#include "kit/hgrvet/station.h"\n#include "kit/base/units.h"\n', 0),
    ("kit/hgrvet/station.cpp", '#include "kit/hgrvet/station.h"\n#include "kit/weather/daily_file.h"\n', 1),
    ("kit/batch/manifest.cpp", '#include "kit/check/check.h"\n#include "kit/weather/csv.h"\n', 0),
    ("kit/check/check.cpp", '#include "kit/batch/manifest.h"\n', 1),
    ("kit/extra/piece.cpp", '#include "kit/base/failure.h"\n', 1, "not in the kit's order"),
    ("kit/cli/options.cpp", '#include "kit/nowhere/piece.h"\n', 1, "kit/nowhere/ is not in the kit's order"),
    ("kit/loose.cpp", "", 1, "at the top of kit/"),
    # Pieces of one folder that include each other round: each circle once, at
    # the include that leaves its first piece by name.
    ("kit/output/input_file.h", '#include "kit/output/output_file.h"\n', 1, "(input_file -> output_file -> input_file)"),
    ("kit/output/output_file.cpp", '#include "kit/output/output_file.h"\n#include "kit/output/input_file.h"\n', 0),
    ("kit/report/page.h", '#include "kit/report/chart.h"\n', 0),
    ("kit/report/chart.cpp", '#include "kit/report/chart.h"\n#include "kit/report/svg.h"\n', 1, "(chart -> svg -> page -> chart)"),
    ("kit/report/svg.h", '#include "kit/report/page.h"\n', 0),
    ("kit/check/check.h", '#include "kit/check/findings.h"\n', 0),
    ("kit/check/findings.cpp", '#include "kit/check/findings.h"\n#include "kit/check/words.h"\n', 0),
    ("tools/check/check.cpp", '#include "tools/check/check.h"\n#include "kit/hgrvet/check.h"\n', 0),
    ("tools/convert/convert.cpp", '#include "tools/check/check.h"\n', 1),
    ("tools/batch/batch.cpp", '#include "run/program.h"\n#include "support.h"\n', 2),
    ("calibrate/app.cpp", "", 1),
]


def self_test():
    with tempfile.TemporaryDirectory() as d:
        for rel, text, *_ in SELF_TEST_TREE:
            path = os.path.join(d, *rel.split("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        found = check_tree(d)
    failed = 0
    for rel, _, expected, *words in SELF_TEST_TREE:
        got = [p for p in found if p.startswith(rel + ":")]
        if len(got) != expected:
            failed += 1
            print(f"self-test: {rel}: {len(got)} problems found, {expected} expected: {got}")
        elif words and not all(words[0] in p for p in got):
            failed += 1
            print(f"self-test: {rel}: {got} does not say {words[0]!r}")
    print(f"{len(SELF_TEST_TREE) - failed} passed, {failed} failed")
    return 1 if failed else 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    problems = check_tree(argv[1])
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) break the layer rules", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
