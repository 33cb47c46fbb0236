#!/usr/bin/env python3
"""Fails when an include of src/ runs from a lower layer to a higher one.

Each folder of src/ has a rank; a file may include its own folder and any folder of a lower rank,
never one of its own rank (peers stay apart) or above. An include that names no folder of src/
(the standard library, Qt, a generated header) is not the layers' business.

With --libraries, the core's libraries are held to the same order: each may link only libraries of
lower folders (as src/core/CMakeLists.txt declares them), and every symbol a library takes from
another core library must come from one it links, directly or through those.
"""
import os
import re
import subprocess
import sys

# Lowest first. Folders on one line are peers.
LAYERS = [
    ["tables"],
    ["core/shell"],                        # the floor: Ui, look-ups, files, region tables, screen stack, help
    ["core/catalog", "core/calculators"],
    ["core/store"],                        # the one door for writes to the client data
    ["core/clients"],
    ["core/worksheet"],
    ["core/reports", "core/maintenance"],
    ["core/transfer"],
    ["core/app"],                          # the roof: start-up, menu, program-wide values
    ["ui/shell"],                          # the dialogs and helpers every view uses
    ["ui/catalog", "ui/calculators", "ui/clients", "ui/worksheet", "ui/reports", "ui/transfer",
     "ui/maintenance"],
    ["ui/app"],                            # the main window, the menu and the wiring of every screen
    ["app"],
]
# Within the views, a screen's view may use another's (the worksheet opens the look-up).
OPEN_PEERS = {10}

RANK = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def folder_of(path):
    """The layer folder a path under src/ belongs to, or None."""
    parts = path.split("/")
    for n in (2, 1):
        if "/".join(parts[:n]) in RANK:
            return "/".join(parts[:n])
    return None


def check(src):
    wrong = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            mine = folder_of(rel)
            if mine is None:
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    theirs = folder_of(m.group(1))
                    if theirs is None or theirs == mine:
                        continue
                    a, b = RANK[mine], RANK[theirs]
                    if b > a or (b == a and a not in OPEN_PEERS):
                        wrong.append(f"{rel}:{number}: {mine} includes {m.group(1)} ({theirs} is not below it)")
    unknown = sorted({os.path.relpath(r, src) for r, d, f in os.walk(src) if any(x.endswith((".h", ".cpp")) for x in f)
                      and folder_of(os.path.relpath(r, src).replace(os.sep, "/") + "/x") is None})
    return wrong, unknown


CORE_LIBRARY = re.compile(r"^\s*core_library\((\w+)((?:\s+\w+)*)\s*\)", re.M)


def declared(cmakelists):
    """The core libraries and the core libraries each links, as the CMake file declares them."""
    with open(cmakelists, encoding="utf-8") as f:
        text = f.read()
    return {m.group(1): [d[len("core_"):] for d in m.group(2).split()] for m in CORE_LIBRARY.finditer(text)}


def symbols(archive, defined):
    flag = "--defined-only" if defined else "--undefined-only"
    out = subprocess.run(["nm", "-C", flag, archive], capture_output=True, text=True, check=True).stdout
    found = set()
    for line in out.splitlines():
        parts = line.split(None, 2) if defined else line.split(None, 1)
        if defined and len(parts) == 3 and parts[1] in "TDBRVW":
            found.add(parts[2])
        elif not defined and len(parts) == 2 and parts[0] == "U":
            found.add(parts[1])
    return found


def check_libraries(cmakelists, build):
    problems = []
    links = declared(cmakelists)
    for lib, deps in links.items():
        for dep in deps:
            a, b = RANK.get("core/" + lib), RANK.get("core/" + dep)
            if a is None or b is None or b >= a:
                problems.append(f"core_{lib} links core_{dep}, which is not below it")

    def reach(lib, seen):
        for dep in links.get(lib, []):
            if dep not in seen:
                seen.add(dep)
                reach(dep, seen)
        return seen

    archives = {lib: os.path.join(build, f"libcore_{lib}.a") for lib in links}
    defined = {lib: symbols(path, True) for lib, path in archives.items()}
    for lib in links:
        allowed = set().union(*(defined[d] for d in reach(lib, set())))
        for name in sorted(symbols(archives[lib], False) - defined[lib]):
            owners = [other for other in links if other != lib and name in defined[other]]
            if owners and name not in allowed:
                problems.append(f"core_{lib} uses {name} of core_{owners[0]} without linking it")
    return problems


def main():
    args = sys.argv[1:]
    build = None
    if "--libraries" in args:
        at = args.index("--libraries")
        build = args[at + 1]
        del args[at:at + 2]
    src = args[0] if args else os.path.join(os.path.dirname(__file__), "../../src")
    wrong, unknown = check(src)
    for w in wrong:
        print(w)
    for u in unknown:
        print(f"{u}: a folder with sources but no layer; give it one in {os.path.basename(__file__)}")
    print(f"{len(wrong)} includes run the wrong way")
    problems = []
    if build:
        problems = check_libraries(os.path.join(src, "core", "CMakeLists.txt"), build)
        for p in problems:
            print(p)
        print(f"{len(problems)} problems with the core libraries' links")
    return 1 if wrong or unknown or problems else 0


if __name__ == "__main__":
    sys.exit(main())
