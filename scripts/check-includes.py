#!/usr/bin/env python3
"""Checks the include graph of the editor's platform layer: no module (a
header and its source) of the layer includes, through any chain, a module that
includes it back; each layer of the editor includes only what it may; each
layer of lumpmix includes only itself and the layers below it; neither program
includes the other's code.  Prints every fault; exit 1 if there is one."""
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# What each part of quandrel may include (folders under quandrel/); a part not
# listed may include anything of its own program.
EDITOR_SIDE = ("platform/console", "platform/dos")
RULES = {
    "platform/console": ("platform/console",),
    "platform/dos": ("platform/console", "platform/dos"),
    "platform/frontends": ("platform/console", "platform/frontends"),
    "platform/pc": ("platform/pc",),
    "editor": EDITOR_SIDE,
    "patch": EDITOR_SIDE,
    "preview": EDITOR_SIDE,
    "startup": EDITOR_SIDE,
    "tables": EDITOR_SIDE,
}
# The one module of the editor side that drives the emulated PC.
EXCEPTIONS = {"preview/sb_driver": ("platform/pc",), "preview/sb_driver_state": ("platform/pc",)}
EDITOR_PARTS = ("editor", "patch", "preview", "startup", "tables")

# lumpmix's layers from the bottom up (folders under lumpmix/); each may
# include its own folder and those before it.  The tests and fuzz targets may
# include any of them.
LUMPMIX_LAYERS = ("base", "wad", "pnames", "ident", "merge", "shell")


def lumpmix_fault(path, included):
    """The fault of lumpmix's `path` including `included`, or None."""
    folder = path.split("/")[0]
    target = included.split("/")[0]
    if folder not in LUMPMIX_LAYERS or "/" not in included:
        return None
    if target in LUMPMIX_LAYERS and LUMPMIX_LAYERS.index(target) <= LUMPMIX_LAYERS.index(folder):
        return None
    return f"lumpmix/{path}: the {folder} layer may not include {included}"


def part_of(path):
    for part in sorted(RULES, key=len, reverse=True):
        if path.startswith(part + "/"):
            return part
    return None


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    files = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=root, check=True,
                           capture_output=True, text=True).stdout.split()
    faults = []
    for program in ("quandrel", "lumpmix"):
        other = "lumpmix" if program == "quandrel" else "quandrel"
        graph = {}
        for name in files:
            if not name.startswith(program + "/"):
                continue
            path = name[len(program) + 1:]
            module = os.path.splitext(path)[0]
            with open(os.path.join(root, name), encoding="utf-8") as f:
                includes = INCLUDE.findall(f.read())
            for included in includes:
                if included.startswith(other + "/"):
                    faults.append(f"{name}: includes {included} of the other program")
                target = os.path.splitext(included)[0]
                if target != module and os.path.exists(os.path.join(root, program, included)):
                    graph.setdefault(module, set()).add(target)
                if program == "lumpmix":
                    fault = lumpmix_fault(path, included)
                    if fault:
                        faults.append(fault)
                    continue
                part = part_of(path)
                if part is None or not included.startswith("platform/"):
                    continue
                allowed = RULES[part] + EXCEPTIONS.get(module, ())
                if not any(included.startswith(a + "/") for a in allowed):
                    faults.append(f"{name}: the {part} layer may not include {included}")
        layer = {m: t for m, t in graph.items() if m.startswith("platform/")}
        faults += [f"{program}: include circle " + " -> ".join(c) for c in circles(layer)]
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
