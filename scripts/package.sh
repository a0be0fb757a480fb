#!/usr/bin/env bash
# Builds the Debian package of Ostrivane with CPack: the web edition in build-web/page/
# (scripts/web.sh page, with Emscripten), a Release build in build-package/ (the package
# preset) of only what the package holds, compiled with Debian's hardening flags, then
# ostrivane_VERSION_ARCH.deb in that directory, whose path is the one line this prints. A
# second run rebuilds only what changed and makes the same package again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
dir=build-package
scripts/deps.sh package >&2
# Built before the flags below are exported: they are the host compiler's, not Emscripten's.
scripts/web.sh page >&2
# The flags Debian's own packages are built with (hardening: PIE, RELRO, BIND_NOW,
# fortified functions, stack protector), as dpkg-buildpackage would export them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS
scripts/build.sh package >&2
rm -f "$dir"/ostrivane_*.deb
(cd "$dir" && cpack -G DEB >&2)
ls "$root/$dir"/ostrivane_*.deb
