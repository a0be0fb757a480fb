#!/usr/bin/env bash
# How long `ostrivane-tour build` takes to make a tour from photos, against the floor of
# `vips thumbnail` shrinking the same photos to the same width with the same JPEG settings,
# one process per photo, as many at once as there are cores. Rounds interleave the two
# (the order alternates), the ratio is taken within each round, and the median, minimum and
# maximum over the rounds are printed. The photos are made once, deterministically, under
# the cache folder.
#
#   bench/tour_build_bench.sh TOOL CACHE [--small] [--rounds N]
#
# Full size: 20 photos of 8000 by 4000 (equirectangular, 2:1), 3 rounds. --small: 4 photos
# of 2000 by 1000, 1 round (CI runs it to keep the script from rotting; it checks no time).
set -euo pipefail
tool=$1 cache=$2
shift 2
count=20 width=8000 height=4000 rounds=3 size=full
while [ $# -gt 0 ]; do
  case $1 in
    --small) count=4 width=2000 height=1000 rounds=1 size=small ;;
    --rounds) rounds=$2; shift ;;
    *) echo "tour_build_bench: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
command -v vips >/dev/null || { echo "tour_build_bench: needs the vips command (libvips-tools)" >&2; exit 2; }
cores=$(nproc)
dir=$cache/tourbuild-$size
photos=$dir/photos
stamp="$count photos $width x $height, noise v1"
if [ "$(cat "$photos/.stamp" 2>/dev/null)" != "$stamp" ]; then
  rm -rf "$photos" && mkdir -p "$photos"
  echo "tour_build_bench: making $count photos of $width by $height in $photos" >&2
  for i in $(seq 0 $((count - 1))); do
    # Smooth shapes at a coarse scale and fine grain, so the coder meets real detail; the
    # noise is seeded, so every run makes the same photos.
    vips gaussnoise "$dir/coarse.v" $((width / 16)) $((height / 16)) --sigma 45 --mean 120 --seed $((i * 2 + 1))
    vips resize "$dir/coarse.v" "$dir/smooth.v" 16 --kernel linear
    vips gaussnoise "$dir/grain.v" "$width" "$height" --sigma 8 --mean 0 --seed $((i * 2 + 2))
    vips add "$dir/smooth.v" "$dir/grain.v" "$dir/grey.v"
    vips bandjoin "$dir/grey.v $dir/smooth.v $dir/grey.v" "$dir/rgb.v"
    vips cast "$dir/rgb.v" "$dir/rgb8.v" uchar
    vips copy "$dir/rgb8.v" "$photos/photo$i.jpg[Q=90]" --interpretation srgb
  done
  rm -f "$dir"/*.v
  echo "$stamp" >"$photos/.stamp"
fi

description=$dir/tour.toml
{
  echo 'title = "Benchmark"'
  for r in 0 1 2 3; do
    echo "[[room]]"
    echo "name = \"Room $r\""
    for i in $(seq "$r" 4 $((count - 1))); do
      echo "  [[room.point]]"
      echo "  photo = \"photos/photo$i.jpg\""
      echo "  at = [$((i / 4)), 0]"
    done
  done
} >"$description"

# The floor's width is the panorama's: the photo's own, at most 8192.
target=$((width < 8192 ? width : 8192))
floor() {
  rm -rf "$dir/thumbs" && mkdir -p "$dir/thumbs"
  ls "$photos"/*.jpg | xargs -P "$cores" -I{} sh -c \
    'vips thumbnail "$1" "$2/$(basename "$1")[Q=90,strip,optimize_coding]" "$3" --size down' \
    _ {} "$dir/thumbs" "$target"
}
build() {
  rm -rf "$dir/tour"
  "$tool" build "$description" -o "$dir/tour" >/dev/null 2>&1
}
seconds() { date +%s.%N; }

ratios=()
for round in $(seq 1 "$rounds"); do
  if [ $((round % 2)) -eq 1 ]; then order="floor build"; else order="build floor"; fi
  for step in $order; do
    start=$(seconds)
    $step
    end=$(seconds)
    eval "t_$step=\$(awk -v a=$end -v b=$start 'BEGIN { print a - b }')"
  done
  ratio=$(awk -v a="$t_build" -v b="$t_floor" 'BEGIN { print a / b }')
  ratios+=("$ratio")
  printf 'round %d: build %.2f s, vips thumbnail %.2f s, ratio %.3f\n' "$round" "$t_build" "$t_floor" "$ratio"
done
sorted=$(printf '%s\n' "${ratios[@]}" | sort -g)
median=$(echo "$sorted" | sed -n "$(((rounds + 1) / 2))p")
printf 'ostrivane-tour build of %d photos of %d by %d on %d cores: %.3f times vips thumbnail (median of %d rounds, min %.3f, max %.3f; goal at most 1.2)\n' \
  "$count" "$width" "$height" "$cores" "$median" "$rounds" "$(echo "$sorted" | head -1)" "$(echo "$sorted" | tail -1)"
rm -rf "$dir/tour" "$dir/thumbs"
