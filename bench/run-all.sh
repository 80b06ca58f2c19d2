#!/usr/bin/env bash
# Builds the optimised tree and runs every benchmark script in this folder.
# Each script prints its own measurements and ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh release >/dev/null
for script in bench/*.sh; do
    [ "$(basename "$script")" = run-all.sh ] && continue
    echo "== $(basename "$script" .sh)"
    bash "$script"
done
