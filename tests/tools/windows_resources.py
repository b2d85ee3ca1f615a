#!/usr/bin/env python3
"""The resources of the Windows programs: each .exe carries an application
manifest that is well-formed XML, asks for long paths (longPathAware) and to
run as its invoker, and leaves the active code page the system's (the
programs read the user's ANSI files in it); and a version resource with the
release version, the product name, its own file name and a description, as
Explorer's Properties and installers show them.

    windows_resources.py EXE_DIR VERSION

The version resource is read back with the cross binutils' windres (WINDRES,
default x86_64-w64-mingw32-windres); the manifest from the file's bytes.
"""
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

PROGRAMS = ["hgrvet", "hgrvet-calibrate", "hgrvet-check", "hgrvet-convert", "hgrvet-summary", "hgrvet-batch"]
WINDRES = os.environ.get("WINDRES", "x86_64-w64-mingw32-windres")
ASM1, ASM3 = "{urn:schemas-microsoft-com:asm.v1}", "{urn:schemas-microsoft-com:asm.v3}"
WS2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
WS2019 = "{http://schemas.microsoft.com/SMI/2019/WindowsSettings}"


def problems_of(exe, name, version):
    problems = []
    with open(exe, "rb") as f:
        data = f.read()
    # The manifest's own XML declaration: the nearest before its end (a
    # program that writes XML holds the text of another declaration).
    end = data.find(b"</assembly>")
    start = data.rfind(b"<?xml", 0, end) if end >= 0 else -1
    if start < 0 or end < start:
        return ["no application manifest"]
    try:
        root = ET.fromstring(data[start:end + len(b"</assembly>")])
    except ET.ParseError as e:
        return ["the manifest is not well-formed XML: %s" % e]
    long_paths = root.findall(".//%swindowsSettings/%slongPathAware" % (ASM3, WS2016))
    if [e.text for e in long_paths] != ["true"]:
        problems.append("the manifest does not ask for long paths")
    levels = [e.get("level") for e in root.iter(ASM3 + "requestedExecutionLevel")]
    if levels != ["asInvoker"]:
        problems.append("execution level %s, not asInvoker" % levels)
    if root.findall(".//%sactiveCodePage" % WS2019):
        problems.append("the manifest sets the active code page")
    identity = root.find(ASM1 + "assemblyIdentity")
    if identity is None or identity.get("version") != version + ".0":
        problems.append("assembly version %s" % (identity.get("version") if identity is not None else None))
    rc = subprocess.run([WINDRES, "-i", exe, "-O", "rc"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                        timeout=60).stdout.decode("utf-8", "replace")
    values = dict(re.findall(r'VALUE "(\w+)", "((?:[^"]|"")*)"', rc))
    want = {"FileVersion": version, "ProductVersion": version, "ProductName": "hgrvet", "InternalName": name,
            "OriginalFilename": name + ".exe"}
    for key, value in want.items():
        if values.get(key) != value:
            problems.append("%s is %r, not %r" % (key, values.get(key), value))
    if len(values.get("FileDescription", "")) < 20:
        problems.append("no file description: %r" % values.get("FileDescription"))
    nums = ", ".join(version.split(".") + ["0"])
    if ("FILEVERSION " + nums) not in rc:
        problems.append("the fixed file version is not %s" % nums)
    return problems


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    exe_dir, version = sys.argv[1], sys.argv[2]
    failed = 0
    for name in PROGRAMS:
        problems = problems_of(os.path.join(exe_dir, name + ".exe"), name, version)
        print(("ok   " if not problems else "FAIL ") + name)
        for p in problems:
            print("  " + p)
        failed += bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
