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
# ROUNDS hyperfine runs (default 4) of RUNS runs per command (default 1000);
# the order of the commands turns each round, since this machine drifts over
# minutes, and the figures are taken over the samples of all rounds.
# hyperfine runs at real-time priority so that other work queued on the
# machine shows less in the figures.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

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
  if [[ -f "$work/baseline" ]]; then
    install -m 4755 "$work/baseline" /srv/bin/baseline
    commands+=(-n 'baseline -operation nope' '/srv/bin/baseline -operation nope')
  fi
  for ((round = 0; round < ${ROUNDS:-4}; round++)); do
    # tarnwick and floor exit with 42 on purpose (-i): the operation is
    # unknown.
    chrt --fifo 10 setpriv --reuid=990 --regid=990 --init-groups \
      hyperfine -N -i --style none --warmup 100 --runs "${RUNS:-1000}" \
      --export-json "$work/round.$round.json" "${commands[@]}"
    commands=("${commands[@]:3}" "${commands[@]:0:3}")
  done
  exit 0
fi

build=${1:-$root/build/release}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0777 "$work"
gcc -static -O2 -o "$work/noop" "$here/noop.c"
gcc -O2 -o "$work/noop-dynamic" "$here/noop.c"
gcc -O2 -o "$work/floor" "$here/floor.c"
[[ -z "${BASELINE:-}" ]] || cp "$BASELINE" "$work/baseline"

TARNWICK_BINARY="$build/tarnwick" "$root/tests/blackbox/sandbox.sh" \
  "$here/startup.sh" --in-sandbox "$work"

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
