#!/usr/bin/env bash
# Installs what Ostrivane needs on Debian, once: a package that is already installed is left
# alone, so a second run installs nothing.
#   scripts/deps.sh run [PACKAGE...]      what building and running the program and drawing
#                                         the sample tour need (scripts/run.sh)
#   scripts/deps.sh package [PACKAGE...]  that and what building the Debian package needs: the
#                                         authors' tool, the web edition it carries, the icons,
#                                         the manual pages, CPack's dpkg-shlibdeps
#                                         (scripts/package.sh)
#   scripts/deps.sh test [PACKAGE...]     all of that and what the tests, benchmarks, the
#                                         sanitizer build and the package's checks need
#                                         (scripts/test.sh)
#   scripts/deps.sh [PACKAGE...]          the same as test
# Further package names given as arguments are installed the same way.
set -euo pipefail

# Building and running the viewer, and the sample-tour generator that the build runs (it
# draws with cairo, in DejaVu Sans found through fontconfig, and reads its options with CLI11).
# GL is GLVND's, named package by package so that every machine links the same: the program
# links libOpenGL (libopengl-dev) for its drawing calls, with the GL headers of libgl-dev;
# SDL opens libGL.so.1 (libgl1) for the window's GLX context, which Mesa's drivers serve.
# Pictures are read by the libraries SDL2_image decodes with: JPEGs by libjpeg-turbo
# (libjpeg62-turbo-dev), PNG headers by libpng (libpng-dev).
run_packages=(
  g++ cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libgl-dev libopengl-dev libgl1 libglx-mesa0 libgl1-mesa-dri
  libjpeg62-turbo-dev libpng-dev
  libcairo2-dev libfontconfig-dev fonts-dejavu-core libcli11-dev
)
# The Debian package: ostrivane-tour (libvips, toml++, exiv2 for the photos' Photo Sphere
# metadata, cpp-httplib and nlohmann's JSON for edit's local server, zlib and brotli for a
# site's compressed copies), the manual pages, dpkg-shlibdeps; and the web edition it carries,
# built by scripts/web.sh page with Emscripten from libraries that dpkg-dev's dpkg-source
# unpacks.
package_packages=(
  libvips-dev libtomlplusplus-dev libexiv2-dev libcpp-httplib-dev nlohmann-json3-dev
  zlib1g-dev libbrotli-dev help2man dpkg-dev file
  emscripten
)
# Everything else: test frameworks, the X server the tests draw on, clang for the sanitizer
# build and the fuzzers, clang-format for the layout check, and the tools that check the
# Debian package.
test_packages=(
  libgtest-dev zlib1g-dev
  xvfb xauth libx11-dev libxtst-dev
  libvips-tools
  # exiftool writes the Photo Sphere metadata of the photos the tests make
  libimage-exiftool-perl
  clang libclang-rt-14-dev clang-format
  lintian desktop-file-utils appstream
  # the web edition: Emscripten, the browser the tests drive, and its driver from npm
  emscripten chromium nodejs
  $(command -v npm >/dev/null 2>&1 || echo npm)
)

packages=("${run_packages[@]}")
case "${1:-}" in
  run) shift ;;
  package) shift; packages+=("${package_packages[@]}") ;;
  test) shift; packages+=("${package_packages[@]}" "${test_packages[@]}") ;;
  *) packages+=("${package_packages[@]}" "${test_packages[@]}") ;;
esac
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if ! command -v apt-get >/dev/null 2>&1; then
  echo "ostrivane: these packages are missing and there is no apt-get to install them: ${missing[*]}" >&2
  exit 1
fi
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  echo "ostrivane: installing ${missing[*]} with sudo (you may be asked for your password)" >&2
  sudo=(sudo)
else
  echo "ostrivane: installing ${missing[*]}" >&2
fi
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
