#!/usr/bin/env bash
# Configures (once) and builds Ostrivane into build/ (or the directory given as $1, with
# further CMake options after it). A second run rebuilds only what changed, and configures
# again only when an option given differs from what the directory was configured with.
# OSTRIVANE_TARGETS, when set, names the targets to build (default: all).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
else
  # An option is already in force when the cache holds NAME:TYPE=VALUE for -DNAME[:TYPE]=VALUE.
  for option in "$@"; do
    if [[ $option =~ ^-D([A-Za-z0-9_]+)(:[A-Z]+)?=(.*)$ ]] &&
       awk -F= -v name="${BASH_REMATCH[1]}" -v value="${BASH_REMATCH[3]}" '
         { key = $1; sub(/:[A-Z]+$/, "", key); v = substr($0, length($1) + 2) }
         key == name && v == value { found = 1 }
         END { exit !found }' "$dir/CMakeCache.txt"; then
      continue
    fi
    cmake -S . -B "$dir" "$@" >/dev/null
    break
  done
fi
read -r -a targets <<<"${OSTRIVANE_TARGETS:-}"
cmake --build "$dir" ${targets[@]+--target "${targets[@]}"}
