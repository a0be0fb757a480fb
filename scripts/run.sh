#!/usr/bin/env bash
# Installs what running needs and is missing, builds the program and the sample tour (drawn
# into build/sample-tour, once), and opens a tour: the sample tour, or the directory given
# as $1 (the one holding data/), run as the program's working directory. Only what running
# needs is installed and built; scripts/test.sh adds the tests, benchmarks and tools.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" run
# A build folder that the test command has configured keeps its options; a new one is the
# run preset's, which leaves out the tests, benchmarks, packaging and ostrivane-tour, so it
# needs none of their libraries.
if [ -f "$root/build/build.ninja" ]; then
  cmake --build "$root/build" --target ostrivane sample_tour >&2
else
  "$root/scripts/build.sh" run >&2
fi
tour=${1:-$root/build/sample-tour}
if [ ! -d "$tour" ]; then
  echo "ostrivane: $tour: no such tour directory" >&2
  exit 2
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "ostrivane: no display: DISPLAY is not set, so there is no screen to open the tour on." >&2
  echo "  Run this from a desktop session, or under Xvfb: scripts/with-display.sh scripts/run.sh $tour" >&2
  exit 1
fi
cd "$tour"
exec "$root/build/ostrivane"
