#!/usr/bin/env bash
# Start-up of tarnwick against a static C no-op, side by side in hyperfine
# (-N), all started by the service account inside the test sandbox
# (tarnwick installed setuid root there). Two more commands show the floor
# that the design sets: the same no-op linked dynamically and installed
# setuid root (the loader), and floor.c, which adds the caller's lookup in
# the user database and one error line.
#
#   bench/startup.sh [BUILD_DIR]      (default: build/release; run as root)
#
# BASELINE=path/to/other/tarnwick adds that build as a fifth command, so that
# a change is measured against the binary before it in the same run.
#
# ROUNDS hyperfine runs (default 4) of RUNS runs per command (default 1000),
# as bench/rounds.sh describes.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
# shellcheck source=bench/rounds.sh
source "$here/rounds.sh"

if [[ "${1:-}" == --in-sandbox ]]; then
  work=$2
  install -m 0755 "$work/noop" /srv/bin/noop
  install -m 4755 "$work/noop-dynamic" /srv/bin/noop-dynamic
  install -m 4755 "$work/floor" /srv/bin/floor
  cd /srv/bin
  commands=(
    -n noop /srv/bin/noop
    -n 'noop, dynamic, setuid' /srv/bin/noop-dynamic
    -n 'floor: getpwuid, one line' /srv/bin/floor
    -n 'tarnwick -operation nope' '/srv/bin/tarnwick -operation nope'
  )
  add_baseline 'baseline -operation nope' '-operation nope'
  # tarnwick and floor exit with 42 on purpose (-i): the operation is
  # unknown.
  run_rounds 4 -i
  exit 0
fi

make_work
gcc -static -O2 -o "$work/noop" "$here/noop.c"
gcc -O2 -o "$work/noop-dynamic" "$here/noop.c"
gcc -O2 -o "$work/floor" "$here/floor.c"
run_in_sandbox "$here/startup.sh" "${1:-$root/build/release}"

# Wall time per start (median, and the 10th percentile, which a busy machine
# disturbs less), and CPU time (user + system, mean), each also as a ratio to
# the static no-op.
jq -rs '
  def us: . * 1e6 | round;
  def at($q): sort | .[length * $q | floor];
  def ratio($a; $b): $a / $b * 100 | round / 100;
  def cell($w): tostring | " " * ($w - length) + .;
  [map(.results[]) | group_by(.command)[]
   | {command: .[0].command, times: map(.times[]), cpu: (map(.user + .system) | add / length)}
   | .median = (.times | at(0.5)) | .p10 = (.times | at(0.1))]
  | sort_by(.median) as $rows | ($rows[] | select(.command == "noop")) as $noop
  | "command                     median µs  ratio  p10 µs  ratio  cpu µs  ratio",
    ($rows[] | (.command | .[0:26] | . + " " * (26 - length))
      + (.median | us | cell(11)) + (ratio(.median; $noop.median) | cell(7))
      + (.p10 | us | cell(8)) + (ratio(.p10; $noop.p10) | cell(7))
      + (.cpu | us | cell(8)) + (ratio(.cpu; $noop.cpu) | cell(7)))
' "$work"/round.*.json
