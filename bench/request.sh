#!/usr/bin/env bash
# A whole account request against the C request floor, side by side in
# hyperfine (-N), all started by the service account inside the test sandbox:
# is-exist of alice's home as alice. requestFloor.c does what such a request
# must do in one process; built with -DSPLIT, the same with the fork, the
# socket, the caller's own switch and the wait that tarnwick's split of the
# caller's and the account's process costs (the like-for-like floor).
#
#   BASELINE=path/to/tarnwick-before bench/request.sh [BUILD_DIR]   (run as root)
#
# BASELINE adds an earlier build as one more command, so that before and
# after meet the same machine in the same rounds. ROUNDS hyperfine runs
# (default 5) of RUNS runs per command (default 1000), as bench/rounds.sh
# describes; the medians are over all samples.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
# shellcheck source=bench/rounds.sh
source "$here/rounds.sh"

if [[ "${1:-}" == --in-sandbox ]]; then
  work=$2
  install -m 4755 "$work/floor" /srv/bin/requestFloor
  install -m 4755 "$work/floor-split" /srv/bin/requestFloorSplit
  request='-user alice -operation is-exist -path /home/alice'
  commands=(
    -n 'floor' '/srv/bin/requestFloor /home/alice'
    -n 'floor, split' '/srv/bin/requestFloorSplit /home/alice'
    -n 'tarnwick' "/srv/bin/tarnwick $request"
  )
  add_baseline 'baseline' "$request"
  run_rounds 5
  exit 0
fi

make_work
gcc -O2 -o "$work/floor" "$here/requestFloor.c"
gcc -O2 -DSPLIT -o "$work/floor-split" "$here/requestFloor.c"
run_in_sandbox "$here/request.sh" "${1:-$root/build/release}"

# Median wall time per request over all rounds, and each build's ratio to
# both floors.
jq -rs '
  def at($q): sort | .[length * $q | floor];
  def r($a; $b): $a / $b * 1000 | round / 1000;
  [map(.results[]) | group_by(.command)[]
   | {key: .[0].command, value: (map(.times[]) | at(0.5))}] | from_entries as $m
  | "medians (µs): " + ([$m | to_entries[] | "\(.key) \(.value * 1e6 | round)"] | join(", ")),
    (["tarnwick", "baseline"][] | select($m[.] != null) as $who
     | "\($who): \(r($m[$who]; $m["floor"]))× the floor, \(r($m[$who]; $m["floor, split"]))× the like-for-like floor")
' "$work"/round.*.json
