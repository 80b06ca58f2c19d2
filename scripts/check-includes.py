#!/usr/bin/env python3
"""Checks the include graph of both programs: each layer (a folder of the
program) includes only itself and the layers its row of LAYERS names; no
module (a header and its source) of the platform layer includes, through any
chain, a module that includes it back; neither program includes the other's code.  A file in no
layer (the main program, tools, tests, fuzz targets) may include anything of
its own program.  Prints every fault, naming the file and the include; exit 1
if there is one.

Usage: check-includes.py [--root DIR]   (default: the repository's tracked
files; with --root, every .cpp and .h under DIR)."""
import argparse
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# The layers of each program, bottom first: a folder under the program's
# directory and the layers it may include besides itself. Headers the build
# generates (GENERATED) may be included from anywhere.
CONSOLE = "platform/console"
DOS = "platform/dos"
FRONTENDS = "platform/frontends"
PC = "platform/pc"
EDITOR_SIDE = (CONSOLE, DOS)  # what the editor's layers reach of the platform

LAYERS = {
    "quandrel": {
        CONSOLE: (),
        DOS: (CONSOLE,),
        FRONTENDS: (CONSOLE,),
        PC: (),
        "settings": (),
        "tables": EDITOR_SIDE,
        "screen": EDITOR_SIDE + ("tables",),
        "patch": EDITOR_SIDE + ("settings", "tables"),
        "sound": EDITOR_SIDE + (PC,),  # the one user of the emulated PC
        "preview": EDITOR_SIDE + ("settings", "tables", "screen", "sound"),
        "editor": EDITOR_SIDE + ("settings", "tables", "screen", "patch", "preview"),
        "startup": EDITOR_SIDE + ("settings", "tables", "screen", "patch", "sound", "preview",
                                  "editor"),
    },
    "lumpmix": {
        "base": (),
        "wad": ("base",),
        "pnames": ("base", "wad"),
        "ident": ("base", "wad", "pnames"),
        "merge": ("base", "wad", "pnames", "ident"),
        "shell": ("base", "wad", "pnames", "ident", "merge"),
    },
}
GENERATED = ("program_version.h",)
# Where no module may include itself through a chain of others (the circle
# check); elsewhere a folder's modules may still reach each other both ways.
NO_CIRCLES = ("platform/",)


def layer_of(layers, path):
    for layer in sorted(layers, key=len, reverse=True):
        if path.startswith(layer + "/"):
            return layer
    return None


def source_files(root, explicit_root):
    if explicit_root:
        found = []
        for folder, _, names in os.walk(root):
            for name in names:
                if name.endswith((".cpp", ".h")):
                    found.append(os.path.relpath(os.path.join(folder, name), root))
        return sorted(p.replace(os.sep, "/") for p in found)
    return subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=root, check=True,
                          capture_output=True, text=True).stdout.split()


def check_program(root, files, program, layers):
    others = [p for p in LAYERS if p != program]
    faults = []
    graph = {}
    for name in files:
        if not name.startswith(program + "/"):
            continue
        path = name[len(program) + 1:]
        module = os.path.splitext(path)[0]
        layer = layer_of(layers, path)
        with open(os.path.join(root, name), encoding="utf-8") as f:
            includes = INCLUDE.findall(f.read())
        for included in includes:
            if any(included.startswith(o + "/") for o in others):
                faults.append(f"{name}: includes {included} of the other program")
                continue
            target = os.path.splitext(included)[0]
            if target != module and os.path.exists(os.path.join(root, program, included)):
                graph.setdefault(module, set()).add(target)
            if layer is None or included in GENERATED:
                continue
            allowed = (layer,) + layers[layer]
            if not any(included.startswith(a + "/") for a in allowed):
                faults.append(f"{name}: the {layer} layer may not include {included}")
    checked = {m: t for m, t in graph.items() if m.startswith(NO_CIRCLES)}
    faults += [f"{program}: include circle " + " -> ".join(c) for c in circles(checked)]
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", help="check every .cpp and .h under this directory")
    args = parser.parse_args()
    root = args.root or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    files = source_files(root, args.root is not None)
    faults = []
    for program, layers in LAYERS.items():
        faults += check_program(root, files, program, layers)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


def circles(graph):
    """One circle for each strongly connected group of more than one module."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph.get(node, ())):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


if __name__ == "__main__":
    sys.exit(main())
