#!/usr/bin/env bash
# Builds Ostrivane for the web into build-web/ and the sample tour's site into
# build-web/site/. SDL2, SDL2_image, libjpeg-turbo, libpng and zlib come from Debian's own
# source packages, fetched with `apt-get source` through a private sources list and lists
# folder (the deb-src twin of the archive apt already uses; nothing under /etc changes) and
# built once for Emscripten into build-web/sdl-prefix/. A second run rebuilds only what
# changed.
#   scripts/web.sh page      build only the page and program: build-web/page/ holds
#                            index.html, ostrivane.js and ostrivane.wasm (what the Debian
#                            package carries and ostrivane-tour web publishes)
#   scripts/web.sh           build the program and the sample tour's site
#   scripts/web.sh serve     the same, then serve the site on http://127.0.0.1:8013/
#   scripts/web.sh test      the same, then the browser tests in headless Chromium (needs
#                            the desktop build's tests, as scripts/test.sh makes them)
#   scripts/web.sh bench     the same, then the browser benchmark
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mode=${1:-}
case "$mode" in
  ""|page|serve|test|bench) ;;
  *) echo "usage: scripts/web.sh [page|serve|test|bench]" >&2; exit 2 ;;
esac
# Only what the mode needs: Emscripten and dpkg-source for the page; the desktop build's
# tool for a site; the browser and its driver for the tests and the benchmark.
case "$mode" in
  page) "$root/scripts/deps.sh" run emscripten dpkg-dev ;;
  ""|serve) "$root/scripts/deps.sh" package emscripten dpkg-dev ;;
  *) "$root/scripts/deps.sh" test ;;
esac

out=$root/build-web
prefix=$out/sdl-prefix
mkdir -p "$out"
jobs=$(nproc)

# Debian's emscripten runs its JavaScript tools with whatever `node` is first on PATH; one
# that is not Debian's finds Debian's node modules (acorn, terser) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Emscripten keeps its system-library cache where it was installed; a private copy lets a
# normal user build too, and keeps ours apart from anyone else's.
export EM_CACHE=$out/em-cache
if [ ! -d "$EM_CACHE" ]; then
  cp -r /usr/share/emscripten/cache "$EM_CACHE.tmp" 2>/dev/null || mkdir -p "$EM_CACHE.tmp"
  mv "$EM_CACHE.tmp" "$EM_CACHE"
fi

# The deb-src lines of every Debian archive apt already reads, from the one-line
# sources.list form and the deb822 .sources form alike.
debSources() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]\+\(.*debian.*\)$/deb-src \1/p' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && uris ~ /debian/ && enabled != "no") {
          n = split(uris, u, " "); m = split(suites, s, " ")
          for (i = 1; i <= n; i++) for (j = 1; j <= m; j++)
            printf "deb-src%s %s %s %s\n", (signed != "" ? " [signed-by=" signed "]" : ""), u[i], s[j], comps
        }
        types = uris = suites = comps = signed = enabled = ""
      }
      /^[[:space:]]*#/ { next }
      /^[[:space:]]*$/ { flush(); next }
      { key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ /, "")
        if (key == "types") types = $0; else if (key == "uris") uris = $0
        else if (key == "suites") suites = $0; else if (key == "components") comps = $0
        else if (key == "signed-by") signed = $0; else if (key == "enabled") enabled = tolower($0) }
      END { flush() }' "$f"
  done
}

# Unpacks Debian's source package $1 into $out/src/ once; prints its directory.
sourcePackage() {
  local package=$1 apt=$out/apt
  local existing
  if [ -f "$out/src/$package.dir" ] && [ -d "$(cat "$out/src/$package.dir")" ]; then
    cat "$out/src/$package.dir"
    return
  fi
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts" "$out/src"
  local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "Debug::NoLocking=1")
  if [ ! -f "$apt/sources.list" ]; then
    debSources >"$apt/sources.list.tmp"
    if [ ! -s "$apt/sources.list.tmp" ]; then
      echo "ostrivane: found no Debian archive in /etc/apt to take deb-src lines from" >&2
      exit 1
    fi
    mv "$apt/sources.list.tmp" "$apt/sources.list"
  fi
  if [ ! -f "$apt/updated" ]; then
    apt-get "${options[@]}" update -q >&2
    touch "$apt/updated"
  fi
  local before
  before=$(find "$out/src" -maxdepth 1 -mindepth 1 -type d | sort)
  # The newest source first; where a mirror lacks it (a security update's source is not on
  # every mirror), the release's own.
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  if ! (cd "$out/src" && apt-get "${options[@]}" source -q "$package" >&2) &&
     ! { [ -n "$codename" ] &&
         (cd "$out/src" && apt-get "${options[@]}" source -q "$package/$codename" >&2); }; then
    echo "ostrivane: cannot fetch Debian's source package $package (see above)" >&2
    return 1
  fi
  existing=$(comm -13 <(echo "$before") <(find "$out/src" -maxdepth 1 -mindepth 1 -type d | sort) |
    head -1)
  if [ -z "$existing" ]; then
    echo "ostrivane: apt-get source $package unpacked nothing under $out/src" >&2
    return 1
  fi
  echo "$existing" >"$out/src/$package.dir"
  echo "$existing"
}

# Builds Debian's source package $1 for Emscripten with CMake into the prefix, once; further
# arguments are its CMake options. With $target set, builds only that target and leaves
# installing it to the caller. $stamp names the build (default: the package), so that a
# prefix made with other options is built again.
buildLibrary() {
  local package=$1
  shift
  local done=$prefix/.built-${stamp:-$package}
  [ -f "$done" ] && return
  local source
  source=$(sourcePackage "$package") || exit 1
  echo "ostrivane: building $package for the web from $source" >&2
  rm -rf "$out/build-$package"
  emcmake cmake -S "$source" -B "$out/build-$package" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" "$@" >/dev/null
  if [ -n "${target:-}" ]; then
    cmake --build "$out/build-$package" -j "$jobs" --target "$target" >/dev/null
  else
    cmake --build "$out/build-$package" -j "$jobs" >/dev/null
    cmake --install "$out/build-$package" >/dev/null
    touch "$done"
  fi
}

# SDL's configuration runs some three hundred checks; made as static libraries they skip
# Emscripten's linking and JavaScript generation, which takes the time, and find the same
# (the one difference, a system iconv found without linking, is kept out). The tour takes
# from SDL its window, events, timer and files: the subsystems the web edition never starts
# (sound, controllers, haptics, sensors; src/app/web/platform.cpp), the 2D renderer and the
# rest are left out, and SDL is built for size, so that the program a visitor waits for is
# small.
stamp=libsdl2-small buildLibrary libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_THREADS=OFF \
  -DSDL_PTHREADS=OFF -DSDL_TEST=OFF -DSDL_TESTS=OFF -DSDL_SYSTEM_ICONV=OFF \
  -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
  -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_RENDER=OFF -DSDL_FILESYSTEM=OFF \
  "-DCMAKE_C_FLAGS_RELEASE=-Oz -DNDEBUG" -DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY
# The pictures are read as on the desktop: a JPEG by libjpeg-turbo (its libjpeg library, no
# SIMD on the web; CMake's type-size check cannot read the sizes out of Emscripten's output,
# so wasm32's are given), a PNG by libpng over zlib, which SDL2_image decodes PNGs with too.
if [ ! -f "$prefix/.built-libjpeg-turbo-libjpeg" ]; then
  target=jpeg-static buildLibrary libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF \
    -DSIZE_T=4 -DUNSIGNED_LONG=4
  mkdir -p "$prefix/lib" "$prefix/include"
  jpegSource=$(cat "$out/src/libjpeg-turbo.dir")
  cp "$out/build-libjpeg-turbo/libjpeg.a" "$prefix/lib/"
  cp "$jpegSource/jpeglib.h" "$jpegSource/jmorecfg.h" "$jpegSource/jerror.h" \
    "$out/build-libjpeg-turbo/jconfig.h" "$prefix/include/"
  touch "$prefix/.built-libjpeg-turbo-libjpeg"
fi
# zlib: Debian builds it with its own configure script, and its CMake file wants Windows
# sources the Debian package leaves out; its library is a dozen C files, compiled here.
if [ ! -f "$prefix/.built-zlib" ]; then
  zlibSource=$(sourcePackage zlib) || exit 1
  echo "ostrivane: building zlib for the web from $zlibSource" >&2
  rm -rf "$out/build-zlib"
  mkdir -p "$out/build-zlib" "$prefix/lib" "$prefix/include"
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
           inftrees trees uncompr zutil; do
    emcc -O2 -DHAVE_UNISTD_H -c "$zlibSource/$f.c" -o "$out/build-zlib/$f.o"
  done
  emar rcs "$prefix/lib/libz.a" "$out/build-zlib/"*.o
  cp "$zlibSource/zlib.h" "$zlibSource/zconf.h" "$prefix/include/"
  touch "$prefix/.built-zlib"
fi
buildLibrary libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DPNG_TOOLS=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DSKIP_INSTALL_PROGRAMS=ON \
  -DSKIP_INSTALL_FILES=ON
# SDL2_image reads nothing but PNG here, through libpng; JPEGs never reach it, and it writes
# none (without its PNG writer, neither libpng's nor zlib's compressing half is linked).
stamp=libsdl2-image-png-read buildLibrary libsdl2-image -DBUILD_SHARED_LIBS=OFF \
  -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_BACKEND_STB=OFF \
  -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_PNG_SAVE=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JXL=OFF \
  -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF \
  -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
  -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF -DSDL2IMAGE_VENDORED=OFF

# The program, from the same src/ as the desktop build.
emcmake cmake --preset web >/dev/null
cmake --build --preset web

# The page and the program, without a tour: every site is this plus a tour's data/.
mkdir -p "$out/page"
cp "$root/src/app/web/index.html" "$out/program/ostrivane.js" "$out/program/ostrivane.wasm" \
  "$out/page/"

if [ "$mode" = page ]; then
  echo "ostrivane: the web edition's page is in $out/page" >&2
  exit
fi

# The sample tour's site, published by ostrivane-tour web; the desktop build draws the tour.
if [ -f "$root/build/build.ninja" ]; then
  cmake --build "$root/build" --target sample_tour ostrivane-tour >&2
else
  "$root/scripts/build.sh" tools >&2
fi
"$root/build/tools/ostrivane-tour" web "$root/build/sample-tour" -o "$out/site" \
  --program "$out/page"
echo "ostrivane: the sample tour's site is in $out/site" >&2

# The browser tests and the benchmark: puppeteer-core from npm, as locked, driving Debian's
# Chromium against a server on 127.0.0.1; the tours come from the desktop build.
if [ "$mode" = test ] || [ "$mode" = bench ]; then
  (cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error) ||
    { echo "ostrivane: npm could not install the browser tests' driver (see above)" >&2; exit 1; }
  cmake --build "$root/build" --target web_test_tours >/dev/null
  tours=$out/test-tours
  rm -rf "$tours"
  "$root/build/tests/web/web_test_tours" "$tours"
  if [ "$mode" = test ]; then
    node "$root/tests/web/web_test.mjs" "$out/page" "$tours" "$out/site" \
      "$root/build/tools/ostrivane-tour"
    # The editor's page, with the web edition just built in its preview.
    node "$root/tests/edit/edit_page_test.mjs" "$root/build/tools/ostrivane-tour"
  else
    "$root/build/tests/web/web_test_tours" "$tours" --large-sphere
    node "$root/tests/web/bench.mjs" "$out/page" "$tours" "$out/site" \
      "$root/build/tools/ostrivane-tour"
    node "$root/tests/edit/edit_bench.mjs" "$root/build/tools/ostrivane-tour"
  fi
  exit
fi

if [ "$mode" = serve ]; then
  echo "ostrivane: serving it on http://127.0.0.1:8013/ (Ctrl-C ends)" >&2
  cd "$out/site"
  exec python3 -m http.server 8013 --bind 127.0.0.1
fi
