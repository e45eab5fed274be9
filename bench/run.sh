#!/usr/bin/env bash
# Runs the benchmarks inside the sandbox, as root there; tarnwick runs as
# sitekeep for alice, each peer as alice.
#
#   bench/run.sh [WORKLOAD...]    WORKLOAD: read-file create-file list remove create-directory
#
# BUILD (default build/release) is the configured and built tree. BASELINE,
# if set, is another tarnwick binary (the one before a change) that runs as a
# third command beside the two, so that both builds meet the same machine. The files
# live on the real disk, in $BUILD/bench-scratch, bind-mounted into alice's
# home inside the sandbox; the hyperfine exports stay in $BUILD/bench-results.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=$(cd "${BUILD:-$repo/build/release}" && pwd)
mkdir -p "$build/bench-scratch"
cc -O2 -Wall -Werror -o "$build/bench-listFloor" "$here/listFloor.c"
export BENCH_SCRATCH="$build/bench-scratch" BENCH_FLOOR="$build/bench-listFloor"
export BENCH_RESULTS="$build/bench-results"
if [[ -n "${BASELINE:-}" ]]; then
  cp "$BASELINE" "$build/bench-baseline"
  export BENCH_BASELINE="$build/bench-baseline"
fi
exec "$build/tests/blackbox/in-sandbox" "$here/inside.sh" "$@"
