#!/usr/bin/env bash
# Makes the README's pictures from the real program on the sample tour, under a private
# Xvfb: docs/menu.png (the menu with one icon hovered) and docs/viewer.png (the viewer with
# its mini-map); docs/sphere.png (a sphere room of the sample's photos as build makes them,
# looking up at its painted ceiling, its arrows on the floor); and docs/edit.png, the editor's page in headless Chromium on a copy of the
# sample's photos, with the web edition's preview. Run it again whenever the program, the
# editor or the sample tour changes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/deps.sh xdotool imagemagick
scripts/build.sh dev >&2
tour=build/sample-tour
[ -f "$tour/data/rooms.inf" ] || { echo "ostrivane: $tour was not generated" >&2; exit 1; }
mkdir -p docs
OSTRIVANE_XVFB=1 scripts/with-display.sh bash -c '
  set -euo pipefail
  tour=$1 root=$2
  cd "$tour"
  "$root/build/ostrivane" >/dev/null &
  pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  win=$(timeout 20 xdotool search --sync --name "^Ostrivane$" | head -n 1)
  # The program draws continuously; a few hundred milliseconds give it several frames.
  shot() { sleep 0.5; import -window "$win" "$root/docs/$1"; }
  xdotool mousemove --window "$win" 100 115
  shot menu.png
  # Without --window xdotool goes through XTEST, as a real pointer would.
  xdotool mousedown 1; sleep 0.3; xdotool mouseup 1
  xdotool mousemove --window "$win" 600 400
  sleep 1
  # Turn a little to the left with the arrow key so the cone is off its start direction.
  xdotool windowfocus "$win" || true
  for _ in $(seq 12); do xdotool key Left; done
  shot viewer.png
' screenshots "$root/$tour" "$root"
# A sphere room: the sample's photos built as an author builds them, the Foyer looked around.
sphere_tour=build/sample-photos-tour
build/tools/ostrivane-tour build build/sample-photos/library.toml -o "$sphere_tour" >/dev/null 2>&1
OSTRIVANE_XVFB=1 scripts/with-display.sh bash -c '
  set -euo pipefail
  tour=$1 root=$2
  cd "$tour"
  "$root/build/ostrivane" >/dev/null &
  pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  win=$(timeout 20 xdotool search --sync --name "^Ostrivane$" | head -n 1)
  xdotool mousemove --window "$win" 100 38
  sleep 0.5
  xdotool mousedown 1; sleep 0.3; xdotool mouseup 1
  xdotool mousemove --window "$win" 700 560
  sleep 1
  xdotool windowfocus "$win" || true
  # Up a little to the painted sky, wider by two notches, turned toward the columns.
  for _ in $(seq 4); do xdotool key Up; done
  for _ in $(seq 2); do xdotool click 5; done
  for _ in $(seq 6); do xdotool key Right; done
  sleep 0.5
  import -window "$win" "$root/docs/sphere.png"
' screenshots "$root/$sphere_tour" "$root"
# The editor's page, with the web edition built for its preview and the browser tests' driver.
scripts/web.sh page >&2
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
node tests/edit/edit_screenshot.mjs build/tools/ostrivane-tour build/sample-photos docs/edit.png
echo "docs/menu.png, docs/viewer.png, docs/sphere.png and docs/edit.png written"
