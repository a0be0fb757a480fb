#!/usr/bin/env bash
# Configures and builds one of the builds named in CMakePresets.json, in the folder that
# preset names (`cmake --list-presets` lists them): run (the program and the sample tour),
# tools (with ostrivane-tour), dev (everything, with the tests and benchmarks; the
# default), asan (sanitizers and fuzzers), package, web. Configuring again changes nothing
# when the preset has not changed, and a second run rebuilds only what changed.
# OSTRIVANE_TARGETS, when set, names the targets to build (default: the preset's).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-dev}
cmake --preset "$preset" >/dev/null
read -r -a targets <<<"${OSTRIVANE_TARGETS:-}"
cmake --build --preset "$preset" ${targets[@]+--target "${targets[@]}"}
