#!/usr/bin/env bash
# Runs every black-box test of the release tree, as built and in
# oldest-kernel mode, on the portable build's binary and fakes: once on this
# machine's glibc, once on the sysroot's own loader, C library and NSS
# modules (the copy in tests/portability/on-sysroot). First it shows that the
# second run really is on the sysroot's glibc: that copy loads its libraries
# from the sysroot, the release build moved onto the same loader does not
# start at all, and the tests really run the binary named to them.
#
#   blackbox-runs.sh RELEASE_TREE PORTABLE_TREE
set -euo pipefail
release=$(realpath "$1") portable=$(realpath "$2")
on_sysroot=$portable/tests/portability/on-sysroot/tarnwick
fakes=$portable/tests/fakes/out
interpreter=$(patchelf --print-interpreter "$on_sysroot")
rpath=$(patchelf --print-rpath "$on_sysroot")
sysroot=${interpreter%/lib64/*}

libc=$(LD_TRACE_LOADED_OBJECTS=1 "$on_sysroot" | awk '$1 == "libc.so.6" { print $3 }')
if [[ "$libc" != "$sysroot"/* ]]; then
  echo "FAIL: $on_sysroot loads libc.so.6 from '$libc', not from $sysroot" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$release/tarnwick" "$work/tarnwick"
patchelf --set-interpreter "$interpreter" --force-rpath --set-rpath "$rpath" "$work/tarnwick"
if "$work/tarnwick" >"$work/out" 2>&1 || ! grep -q "version \`GLIBC_2\.[0-9]*' not found" "$work/out"; then
  echo "FAIL: the release build started on $interpreter:" >&2
  cat "$work/out" >&2
  exit 1
fi
echo "the release build on the sysroot's loader: $(head -n 1 "$work/out")"
# The harness takes the binary it is given: with that broken one, the first
# black-box test fails.
if TARNWICK_BINARY=$work/tarnwick TARNWICK_FAKES=$fakes \
    ctest --test-dir "$release" -L '^blackbox$' --stop-on-failure >"$work/out" 2>&1; then
  echo "FAIL: the black-box tests passed with a binary that cannot start: TARNWICK_BINARY is ignored" >&2
  exit 1
fi

status=0
for run in "this machine's glibc:$portable/tarnwick" "the sysroot's glibc:$on_sysroot"; do
  echo "== black-box tests of the portable binary on ${run%%:*}"
  TARNWICK_BINARY=${run#*:} TARNWICK_FAKES=$fakes \
    ctest --test-dir "$release" -j "$(nproc)" -L '^(blackbox|oldest-kernel)$' --output-on-failure || status=1
done
exit $status
