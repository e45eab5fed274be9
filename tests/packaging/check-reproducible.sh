#!/bin/sh
# Reproducible builds: two portable builds of the checked-out commit, cloned
# into two directories of different names and built one after the other
# against SOURCE_DIR's sysroot (scripts/sysroot), give a byte-identical
# binary, .deb and .rpm. Uncommitted changes are not built. Prints the
# checksums of the first build.
# Usage: check-reproducible.sh SOURCE_DIR
set -eu
source=$(cd "$1" && pwd)
commit=$(git -C "$source" rev-parse HEAD)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=$(nproc)
sysroot=$source/build/sysroot/bullseye
[ -f "$sysroot/.packages" ] || { echo "no sysroot in $sysroot: run scripts/sysroot" >&2; exit 1; }

# build NAME: clones, builds the portable binary and both packages in $work/NAME.
build() {
  tree="$work/$1"
  git clone --quiet --shared --no-checkout "$source" "$tree"
  git -C "$tree" checkout --quiet --detach "$commit"
  if ! (cd "$tree" &&
        cmake --preset portable -DTARNWICK_TESTS=OFF -DTARNWICK_SYSROOT="$sysroot" &&
        cmake --build --preset portable -j "$jobs" &&
        cpack --config build/portable/CPackConfig.cmake -G DEB -B "$tree/packages" &&
        cpack --config build/portable/CPackConfig.cmake -G RPM -B "$tree/packages") >"$work/$1.log" 2>&1; then
    cat "$work/$1.log" >&2
    exit 1
  fi
  cp "$tree/build/portable/tarnwick" "$tree/packages/"*.deb "$tree/packages/"*.rpm "$work/$1.out/"
}
mkdir "$work/first.out" "$work/second-build.out"
build first
sleep 2
build second-build

status=0
for file in "$work/first.out"/*; do
  cmp "$file" "$work/second-build.out/${file##*/}" || status=1
done
(cd "$work/first.out" && sha256sum -- *)
exit $status
