#!/usr/bin/env python3
"""Shows that check-includes.py fails on a forbidden include: runs it over a
copy of both programs' sources, first as they are (it must pass), then with
one probe file in every layer that includes a header of a layer it may not
reach, an include of the other program and an include circle in the platform
layer (it must fail, naming each file and include).  Exit 1 on a mismatch."""
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "check-includes.py")


def load_check():
    module_spec = importlib.util.spec_from_file_location("check_includes", SCRIPT)
    module = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(module)
    return module


def copy_sources(source, target):
    for program in ("quandrel", "lumpmix"):
        for folder, _, names in os.walk(os.path.join(source, program)):
            for name in names:
                if name.endswith((".cpp", ".h")):
                    path = os.path.join(folder, name)
                    copy = os.path.join(target, os.path.relpath(path, source))
                    os.makedirs(os.path.dirname(copy), exist_ok=True)
                    shutil.copyfile(path, copy)


def run_check(root):
    result = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True,
                            text=True)
    return result.returncode, result.stdout + result.stderr


def a_header(root, program, layer):
    folder = os.path.join(root, program, layer)
    names = sorted(n for n in os.listdir(folder) if n.endswith(".h")) if os.path.isdir(
        folder) else []
    return f"{layer}/{names[0]}" if names else None


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    check = load_check()
    failures = []
    with tempfile.TemporaryDirectory() as root:
        copy_sources(os.path.join(HERE, ".."), root)
        status, output = run_check(root)
        if status != 0:
            failures.append(f"the sources as they are fail the check:\n{output}")

        # What each probe must make the check say. A layer's probe includes the
        # highest layer it may not reach: an include upwards.
        expected = []
        for program, layers in check.LAYERS.items():
            for layer, allowed in layers.items():
                forbidden = [f for f in layers if f != layer and f not in allowed]
                header = next((h for f in reversed(forbidden) if (h := a_header(root, program, f))), None)
                if header is None:
                    continue
                probe = f"{program}/{layer}/include_probe.cpp"
                write(root, probe, f'#include "{header}"\n')
                expected.append(f"{probe}: the {layer} layer may not include {header}")
        write(root, "lumpmix/include_probe.cpp", '#include "quandrel/tables/exe_io.h"\n')
        expected.append("lumpmix/include_probe.cpp: includes quandrel/tables/exe_io.h of the "
                        "other program")
        write(root, "quandrel/platform/console/probe_a.h", '#include "platform/console/probe_b.h"\n')
        write(root, "quandrel/platform/console/probe_b.h", '#include "platform/console/probe_a.h"\n')
        expected.append("quandrel: include circle platform/console/probe_a -> "
                        "platform/console/probe_b")

        status, output = run_check(root)
        if status != 1:
            failures.append(f"the check ended {status} on forbidden includes, not 1")
        for line in expected:
            if line not in output.splitlines():
                failures.append(f"the check did not say: {line}")
        if len(expected) < 3:
            failures.append("no layer has a forbidden neighbour to probe")
    for failure in failures:
        print(failure)
    if failures:
        print(f"check-includes.py said:\n{output}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
