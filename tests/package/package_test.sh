#!/usr/bin/env bash
# The Debian package, on the real tools: builds it (scripts/package.sh), unpacks it with
# dpkg-deb -x into a throw-away folder, checks its file list against what `cmake --install`
# puts in place and against the files it must hold, checks its control fields, runs lintian
# (no error, no warning), desktop-file-validate and appstreamcli on what it installs, tries
# ostrivane-open on a folder that is no tour, publishes the sample tour with the unpacked
# ostrivane-tour and the web edition packaged beside it, and starts the unpacked program the
# way the desktop entry says (its Exec, in its Path moved under the folder) on a private Xvfb, where
# the sample tour's menu must show. Needs build/ (or $1) built with the tests, for
# package_e2e_tests. Prints "N passed, N failed" at the end and fails when any check does.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
tests=${1:-build}
passed=0
failed=0
# check NAME COMMAND...: runs the command, counts it, shows its output on failure. A function
# given as COMMAND stops at its first failing command, which the output names.
check() {
  local name=$1 out status
  shift
  set +e
  out=$(set -eE; trap 'echo "failed: $BASH_COMMAND"' ERR; "$@" 2>&1)
  status=$?
  set -e
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    echo "package: ok: $name"
  else
    failed=$((failed + 1))
    echo "package: FAILED: $name"
    [ -n "$out" ] && printf '%s\n' "$out" | sed 's/^/  /'
  fi
}

deb=$(scripts/package.sh)
echo "package: $deb, $(stat -c %s "$deb") bytes"
work=$(mktemp -d "${TMPDIR:-/tmp}/ostrivane-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
unpacked=$work/unpacked
dpkg-deb -x "$deb" "$unpacked"

# The package and `cmake --install` put the same files, byte for byte, in the same places.
same_as_install() {
  DESTDIR=$work/installed cmake --install build-package --prefix /usr --strip >/dev/null
  diff -r --no-dereference "$work/installed" "$unpacked"
  # Modes too: diff -r compares contents only.
  diff <(cd "$work/installed" && find . -printf '%M %p\n' | sort) \
       <(cd "$unpacked" && find . -printf '%M %p\n' | sort)
}
check "cmake --install puts the same files in the same places" same_as_install

# Everything outside the sample tour, listed; and the sample tour, room by room.
file_list() {
  local expected=(
    usr/bin/ostrivane usr/bin/ostrivane-open usr/bin/ostrivane-tour
    usr/share/applications/org.ostrivane.Ostrivane.desktop
    usr/share/metainfo/org.ostrivane.Ostrivane.metainfo.xml
    usr/share/doc/ostrivane/changelog.gz usr/share/doc/ostrivane/copyright
    usr/share/man/man1/ostrivane.1.gz usr/share/man/man1/ostrivane-open.1.gz
    usr/share/man/man1/ostrivane-tour.1.gz
    usr/share/icons/hicolor/scalable/apps/ostrivane.svg
  )
  local size
  for size in 16 24 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/ostrivane.png")
  done
  diff <(printf '%s\n' "${expected[@]}" | sort) \
       <(cd "$unpacked" && find . -type f ! -path './usr/share/ostrivane/*' | sed 's|^\./||' | sort)
  local tour=$unpacked/usr/share/ostrivane/sample-tour/data room
  for f in rooms.inf title.jpg menu.jpg; do [ -f "$tour/$f" ] || { echo "no data/$f"; return 1; }; done
  [ -s "$tour/rooms.inf" ] || { echo "data/rooms.inf names no room"; return 1; }
  while IFS= read -r room; do
    for f in info.rm icon.jpg; do
      [ -f "$tour/$room/$f" ] || { echo "no data/$room/$f"; return 1; }
    done
  done <"$tour/rooms.inf"
  # Nothing but the tour's data/ is in the tour's folder (no build stamps).
  [ "$(ls -A "$unpacked/usr/share/ostrivane/sample-tour")" = data ]
  # The web edition, as scripts/web.sh page built it, and nothing else beside it.
  [ "$(ls -A "$unpacked/usr/share/ostrivane/web" | tr '\n' ' ')" = \
    "index.html ostrivane.js ostrivane.wasm " ]
  for f in index.html ostrivane.js ostrivane.wasm; do
    cmp "build-web/page/$f" "$unpacked/usr/share/ostrivane/web/$f"
  done
  # The editor's page, as it lies in the source tree.
  diff <(cd tools/ostrivane-tour/edit && find . -type f | sort) \
       <(cd "$unpacked/usr/share/ostrivane/edit" && find . -type f | sort)
  for f in $(cd tools/ostrivane-tour/edit && find . -type f); do
    cmp "tools/ostrivane-tour/edit/$f" "$unpacked/usr/share/ostrivane/edit/$f"
  done
  [ "$(ls -A "$unpacked/usr/share/ostrivane" | tr '\n' ' ')" = "edit sample-tour web " ]
  # Programs are executable, everything else is not.
  [ -z "$(cd "$unpacked" && find . -type f -perm /111 ! -path './usr/bin/*')" ]
  [ -z "$(cd "$unpacked" && find ./usr/bin -type f ! -perm -755)" ]
}
check "file list" file_list

control_fields() {
  field() { dpkg-deb -f "$deb" "$1"; }
  local version depends
  version=$(sed -n 's/^project(Ostrivane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  [ "$(field Package)" = ostrivane ]
  [ "$(field Version)" = "$version" ]
  [ "$(field Architecture)" = "$(dpkg --print-architecture)" ]
  [ "$(field Section)" = graphics ]
  [ "$(field Priority)" = optional ]
  [[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]]
  [[ $(field Installed-Size) =~ ^[0-9]+$ ]]
  # sed reads the whole field: head would leave dpkg-deb writing into a closed pipe.
  [ "$(field Description | sed -n 1p)" = "panorama tour of a building" ]
  depends=$(field Depends)
  echo "Depends: $depends"
  # The versions dpkg-shlibdeps finds for what the programs link; and what it cannot see:
  # SDL opens libGL.so.1 itself for the window's GLX context, and ostrivane-tour letters in
  # DejaVu Sans.
  for lib in 'libc6 (>= ' 'libstdc++6 (>= ' 'libsdl2-2.0-0 (>= ' 'libsdl2-image-2.0-0 (>= ' \
             'libvips42 (' libgl1 fonts-dejavu-core; do
    [[ ", $depends," == *", $lib"* ]] || { echo "Depends lacks $lib"; return 1; }
  done
}
check "control fields" control_fields

# Every library a packaged program needs comes with a package in Depends: each NEEDED entry
# of each program, found where ldd finds it, belongs (dpkg -S) to a package that Depends
# names. Whatever the build machine had installed, the package then installs what runs.
libraries_come_with_depends() {
  local depends names program lib path owner
  depends=$(dpkg-deb -f "$deb" Depends)
  names=" $(printf '%s\n' "$depends" | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//' | tr '\n' ' ') "
  for program in "$unpacked"/usr/bin/*; do
    file -b "$program" | grep -q '^ELF' || continue
    while read -r lib; do
      path=$(ldd "$program" | awk -v lib="$lib" '$1 == lib && $2 == "=>" { print $3 }')
      [ -n "$path" ] || { echo "${program##*/}: ldd does not find $lib"; return 1; }
      owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null ||
              dpkg -S "${path#/usr}" 2>/dev/null || dpkg -S "/usr$path" 2>/dev/null) ||
        { echo "${program##*/}: no package holds $path"; return 1; }
      owner=${owner%%:*}
      [[ $names == *" $owner "* ]] ||
        { echo "${program##*/}: $lib comes with $owner, which Depends does not name"; return 1; }
      echo "${program##*/}: $lib from $owner"
    done < <(objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }')
  done
}
check "every library a program needs comes with a package in Depends" libraries_come_with_depends

# GL: the viewer draws through GLVND's libOpenGL, the same on every machine; the authors' tool
# draws nothing on screen and links no GL at all.
gl_is_linked_where_it_is_called() {
  local needed
  needed=$(objdump -p "$unpacked/usr/bin/ostrivane" | awk '$1 == "NEEDED" { print $2 }')
  grep -qx libOpenGL.so.0 <<<"$needed" || { echo "ostrivane does not link libOpenGL.so.0"; return 1; }
  ! grep -qx 'libGL.so.1' <<<"$needed" || { echo "ostrivane links the legacy libGL.so.1"; return 1; }
  needed=$(objdump -p "$unpacked/usr/bin/ostrivane-tour" | awk '$1 == "NEEDED" { print $2 }')
  ! grep -E '^lib(GL|OpenGL|GLX|EGL)\.' <<<"$needed" ||
    { echo "ostrivane-tour links GL"; return 1; }
}
check "GL: the viewer links libOpenGL, the authors' tool no GL" gl_is_linked_where_it_is_called

# lintian's overrides, if the package ever needs any, are installed with it and read from there.
check "lintian: no error, no warning" lintian --fail-on error,warning --no-tag-display-limit "$deb"
check "desktop-file-validate" \
  desktop-file-validate "$unpacked/usr/share/applications/org.ostrivane.Ostrivane.desktop"
check "appstreamcli validate --no-net" \
  appstreamcli validate --no-net "$unpacked/usr/share/metainfo/org.ostrivane.Ostrivane.metainfo.xml"

launcher_refuses_a_non_tour() {
  mkdir -p "$work/not-a-tour"
  local out status=0
  out=$("$unpacked/usr/bin/ostrivane-open" "$work/not-a-tour" 2>&1) || status=$?
  echo "$out"
  [ "$status" -eq 2 ] && [[ $out == *"not-a-tour: not an Ostrivane tour: it holds no data/rooms.inf"* ]]
}
check "ostrivane-open says plainly when a folder holds no data/rooms.inf" launcher_refuses_a_non_tour

# ostrivane-tour web as installed: with no --program (and no OSTRIVANE_WEB_PAGE) it takes the
# web edition packaged beside it, found from where the tool lies, so the unpacked tool finds
# the unpacked files; the site holds them, the page titled with the tour. No path of the build
# machine is compiled into the tool.
web_publishes_with_the_packaged_program() {
  local web=$unpacked/usr/share/ostrivane/web site=$work/site
  env -u OSTRIVANE_WEB_PAGE "$unpacked/usr/bin/ostrivane-tour" web \
    "$unpacked/usr/share/ostrivane/sample-tour" -o "$site"
  cmp "$web/ostrivane.js" "$site/ostrivane.js"
  cmp "$web/ostrivane.wasm" "$site/ostrivane.wasm"
  [ -f "$site/data/rooms.inf" ]
  grep -qx '<title>sample-tour</title>' "$site/index.html"
  grep -qx '<meta property="og:title" content="sample-tour">' "$site/index.html"
  grep -qx '<link rel="preload" href="data/rooms.inf" as="fetch" crossorigin>' "$site/index.html"
  grep -qx '<link rel="manifest" href="manifest.webmanifest">' "$site/index.html"
  [ -f "$site/service-worker.js" ] && [ -f "$site/offline.json" ]
  cmp <(gzip -dc "$site/ostrivane.wasm.gz") "$site/ostrivane.wasm"
  # The menu's first frame as a poster, in place of the page's empty picture.
  [ -f "$site/poster.jpg" ] && grep -q '<img id="poster" data-poster alt="" src="poster.jpg"' "$site/index.html"
  # All else is the packaged page as it is.
  diff <(grep -v -e '^<title>' -e '^<meta property="og:' -e '^<link rel="preload" href="data/' \
           -e '^<link rel="manifest"' -e '^<link rel="preload" href="poster.jpg"' \
           -e '^<script type="application/json" data-ahead>' -e '<img id="poster"' \
           "$site/index.html") \
       <(grep -v -e '^<title>' -e '<img id="poster"' "$web/index.html")
  ! grep -qF "$root" "$unpacked/usr/bin/ostrivane-tour" ||
    { echo "ostrivane-tour holds a path of the build machine"; return 1; }
  # Without it, the tool says where it looked and what to do.
  local bare out status=0
  bare=$(readlink -f "$work")/bare
  mkdir -p "$bare/bin"
  cp "$unpacked/usr/bin/ostrivane-tour" "$bare/bin/"
  out=$(env -u OSTRIVANE_WEB_PAGE "$bare/bin/ostrivane-tour" web \
          "$unpacked/usr/share/ostrivane/sample-tour" -o "$work/site2" 2>&1) || status=$?
  echo "$out"
  [ "$status" -eq 2 ] && [ ! -e "$work/site2" ] &&
    [[ $out == *"found no web program (index.html, ostrivane.js, ostrivane.wasm) in '$bare/share/ostrivane/web', where the ostrivane package installs it; install the package"* ]]
}
check "ostrivane-tour web publishes with the web edition packaged beside it" \
  web_publishes_with_the_packaged_program

# The desktop entry's Exec names a program on PATH (field codes such as %f are left out when
# the menu starts it with no file) and its Path the folder to start it in.
entry=$unpacked/usr/share/applications/org.ostrivane.Ostrivane.desktop
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
entry_path=$(sed -n 's/^Path=//p' "$entry")
echo "package: the desktop entry runs $exec_program in $entry_path"
OSTRIVANE_E2E_BINARY=$unpacked/usr/bin/$exec_program OSTRIVANE_PACKAGE_PATH=$unpacked$entry_path \
  check "the desktop entry opens the sample tour's menu" \
  timeout 120 "$tests/tests/e2e/package_e2e_tests" --gtest_brief=1

echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
