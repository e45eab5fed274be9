#!/bin/sh
# Builds the .deb and the .rpm from the build tree into OUTPUT (made anew).
# Usage: build-packages.sh CPACK_CONFIG OUTPUT
set -eu
rm -rf "$2"
mkdir -p "$2"
for generator in DEB RPM; do
  if ! cpack --config "$1" -G "$generator" -B "$2" >"$2/cpack-$generator.log" 2>&1; then
    cat "$2/cpack-$generator.log" >&2
    exit 1
  fi
done
