# shellcheck shell=bash
# What bench/startup.sh and bench/request.sh share; both source this file,
# outside the test sandbox and again inside it.
#
# This machine drifts over minutes, so the commands take turns: ROUNDS
# hyperfine runs of RUNS runs per command (default 1000) after 100 warm-up
# runs, the order turned by one command each round, and the figures are taken
# over the samples of all rounds. hyperfine runs as the service account and
# at real-time priority, so that other work queued on the machine shows less.

# Outside: work, a scratch folder that the sandbox's users may use and that
# goes on exit, holding a copy of BASELINE when that names a build.
make_work() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  chmod 0777 "$work"
  [[ -z "${BASELINE:-}" ]] || cp "$BASELINE" "$work/baseline"
}

# Outside: SCRIPT --in-sandbox WORK inside the test sandbox, with BUILD's
# tarnwick installed setuid root there.
#   run_in_sandbox SCRIPT BUILD
run_in_sandbox() {
  local sandbox
  sandbox=$(dirname "${BASH_SOURCE[0]}")/../tests/blackbox/sandbox.sh
  TARNWICK_BINARY="$2/tarnwick" "$sandbox" "$1" --in-sandbox "$work"
}

# Inside: the baseline build, when there is one, as one more command of the
# array commands (-n NAME COMMAND each), run with ARGUMENTS.
#   add_baseline NAME ARGUMENTS
add_baseline() {
  [[ -f "$work/baseline" ]] || return 0
  install -m 4755 "$work/baseline" /srv/bin/baseline
  commands+=(-n "$1" "/srv/bin/baseline $2")
}

# Inside: the rounds over the array commands; each round's export is
# $work/round.N.json.
#   run_rounds DEFAULT_ROUNDS [HYPERFINE_OPTION...]
run_rounds() {
  local rounds=${ROUNDS:-$1} round
  shift
  for ((round = 0; round < rounds; round++)); do
    chrt --fifo 10 setpriv --reuid=990 --regid=990 --init-groups \
      hyperfine -N "$@" --style none --warmup 100 --runs "${RUNS:-1000}" \
      --export-json "$work/round.$round.json" "${commands[@]}"
    commands=("${commands[@]:3}" "${commands[@]:0:3}")
  done
}
