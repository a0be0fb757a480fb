#!/usr/bin/env bash
# Installs what is missing, checks the sources' layout (clang-format), builds, and runs
# every test: unit tests, GL tests on a real Mesa context, end-to-end and hostile-tour tests
# that drive the real program, and the Debian package built, checked and started from its
# unpacked files. Then the same tests again on a second build with the address and
# undefined-behaviour sanitizers (build-asan/, clang), and each fuzzer for a minute. Needs no
# display: where none is set, the tests get a private Xvfb. A second run rebuilds only what
# changed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test

# Every C++ source of the project laid out as .clang-format says, before anything is built
# (the build folders and the browser driver's node_modules are not ours).
find . \( -path './build*' -o -path ./.git -o -name node_modules \) -prune -o \
  \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format --dry-run --Werror

scripts/build.sh dev
scripts/with-display.sh ctest --test-dir build --output-on-failure -j2 --timeout 300

# The Debian package: a Release build of what it holds in build-package/, checked with
# dpkg-deb, lintian, desktop-file-validate and appstreamcli, and started from its unpacked
# files as its desktop entry says.
tests/package/package_test.sh build

# The web edition, built with Emscripten (SDL2 and SDL2_image from Debian's sources, once,
# cached in build-web/), tested in headless Chromium on the same tours.
scripts/web.sh test

# The benchmarks stay out of it: they measure speed, which the sanitizers distort.
asan=build-asan
scripts/build.sh asan
# Any sanitizer finding ends the process with a non-zero status, which fails its test; a
# leak is looked for when the program ends, on its one way out, main's return after SDL_Quit
# whichever screen was closed (see tests/sanitizer-suppressions/lsan.supp for what is not
# ours and keep_libraries.cpp for why dlclose is disabled).
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer-suppressions/lsan.supp:print_suppressions=0
LD_PRELOAD=$PWD/$asan/tests/hostile/libostrivane_keep_libraries.so \
  scripts/with-display.sh ctest --test-dir "$asan" --output-on-failure -j2 --timeout 600

scripts/fuzz.sh 60
