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


def check_tree(src):
    problems = []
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
    return problems


# The self-test: (file, its text, how many problems it holds).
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
    ("tools/check/check.cpp", '#include "tools/check/check.h"\n#include "kit/hgrvet/check.h"\n', 0),
    ("tools/convert/convert.cpp", '#include "tools/check/check.h"\n', 1),
    ("tools/batch/batch.cpp", '#include "run/program.h"\n#include "support.h"\n', 2),
    ("calibrate/app.cpp", "", 1),
]


def self_test():
    with tempfile.TemporaryDirectory() as d:
        for rel, text, _ in SELF_TEST_TREE:
            path = os.path.join(d, *rel.split("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        found = check_tree(d)
    failed = 0
    for rel, _, expected in SELF_TEST_TREE:
        got = [p for p in found if p.startswith(rel + ":")]
        if len(got) != expected:
            failed += 1
            print(f"self-test: {rel}: {len(got)} problems found, {expected} expected: {got}")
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
