#!/usr/bin/env bash
# Runs a command with an X display: the current one if DISPLAY is set, otherwise a private
# Xvfb that is stopped when the command ends, however it ends. Says on standard error which
# display it started, so that it can be looked at while the command runs (a screenshot:
# `import -display :N -window root shot.png`, or `xwd -display :N -root`).
# OSTRIVANE_XVFB=1 asks for a private Xvfb even where DISPLAY is set.
set -euo pipefail
if [ -n "${DISPLAY:-}" ] && [ -z "${OSTRIVANE_XVFB:-}" ]; then
  exec "$@"
fi
command -v Xvfb >/dev/null 2>&1 || "$(dirname "$0")/deps.sh" run xvfb xauth
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp +extension GLX 3>"$fifo" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r -t 30 number <"$fifo" || { echo "ostrivane: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"
echo "ostrivane: started Xvfb on display $DISPLAY (1280x1024x24) for ${1##*/}" >&2
"$@"
