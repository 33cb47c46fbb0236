#!/usr/bin/env python3
"""Fails when an include of src/ runs from a lower layer to a higher one.

Each folder of src/ has a rank; a file may include its own folder and any folder of a lower rank,
never one of its own rank (peers stay apart) or above. An include that names no folder of src/
(the standard library, Qt, a generated header) is not the layers' business.
"""
import os
import re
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


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../src")
    wrong, unknown = check(src)
    for w in wrong:
        print(w)
    for u in unknown:
        print(f"{u}: a folder with sources but no layer; give it one in {os.path.basename(__file__)}")
    print(f"{len(wrong)} includes run the wrong way")
    return 1 if wrong or unknown else 0


if __name__ == "__main__":
    sys.exit(main())
