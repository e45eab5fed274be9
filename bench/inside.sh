#!/usr/bin/env bash
# The benchmarks proper; bench/run.sh starts this inside the sandbox.
set -euo pipefail
disk=/home/alice/disk
mkdir -p "$disk"
mount --bind "$BENCH_SCRATCH" "$disk"
chown 1001:1001 "$disk"
cp "$BENCH_FLOOR" /srv/bin/listFloor
[[ -z "${BENCH_BASELINE:-}" ]] || install -m 4755 "$BENCH_BASELINE" /srv/bin/baseline

sitekeep="setpriv --reuid=990 --regid=990 --clear-groups"
alice="setpriv --reuid=1001 --regid=1001 --clear-groups"
tarnwick="$sitekeep /srv/bin/tarnwick -user alice"
results=$BENCH_RESULTS
rm -rf "$results" && mkdir -p "$results"

# compare NAME ROUNDS TARNWICK_COMMAND PEER_COMMAND HYPERFINE_OPTION...
# This machine drifts over minutes, so the commands take turns: ROUNDS
# hyperfine runs, the order turned each round, and the medians are taken
# over the samples of all rounds. With a baseline binary, the same request
# through it is a third command.
compare() {
  local name=$1 rounds=$2 ours=$3 peer=$4 round
  shift 4
  local file=${name,,}
  local stem="$results/${file//[^a-z0-9]/-}"
  local commands=(-n tarnwick "$ours" -n peer "$peer")
  [[ -z "${BENCH_BASELINE:-}" ]] ||
    commands+=(-n baseline "${ours//\/srv\/bin\/tarnwick//srv/bin/baseline}")
  for ((round = 0; round < rounds; round++)); do
    hyperfine --style none "$@" --export-json "$stem.$round.json" "${commands[@]}"
    commands=("${commands[@]:3}" "${commands[@]:0:3}")
  done
  jq -rs --arg name "$name" '
    def median: sort | if length % 2 == 1 then .[length / 2 | floor]
                       else (.[length / 2 - 1] + .[length / 2]) / 2 end;
    def samples($who): [.[].results[] | select(.command == $who) | .times[]];
    (samples("tarnwick") | median) as $ours | (samples("peer") | median) as $peer
    | "\($name): tarnwick \($ours * 1000 | round) ms, peer \($peer * 1000 | round) ms, ratio \($ours / $peer * 100 | round / 100) (\(samples("tarnwick") | length) samples each)"
      + (samples("baseline") | if length > 0 then median as $base
         | "; baseline \($base * 1000 | round) ms, ratio \($base / $peer * 100 | round / 100)" else "" end)' \
    "$stem".*.json
}

as_alice() { chown -R 1001:1001 "$@"; }

bench_read_file() {
  head -c 1M /dev/urandom >"$disk/small"
  head -c 1G /dev/urandom >"$disk/big"
  as_alice "$disk/small" "$disk/big"
  compare "read-file 1 GiB to a pipe" 4 \
    "$tarnwick -operation read-file -path $disk/big" "$alice cat $disk/big" \
    -N --output=pipe -w 2 -r 5
  for file in small big; do
    /usr/bin/time -f %M -o "$results/rss-$file" \
      $tarnwick -operation read-file -path "$disk/$file" | cat >/dev/null
    echo "read-file max RSS, $file: $(cat "$results/rss-$file") KiB"
  done
  rm -f "$disk/small" "$disk/big"
}

bench_create_file() {
  compare "create-file 1 GiB from a pipe" 4 \
    "head -c 1G /dev/zero | $tarnwick -operation create-file -path $disk/written" \
    "head -c 1G /dev/zero | $alice sh -c 'cat > $disk/peer && sync $disk/peer'" \
    -w 1 -r 3
  rm -f "$disk/written" "$disk/peer"
}

bench_list() {
  mkdir -p "$disk/many"
  (cd "$disk/many" && seq -f 'entry%06g' 0 199999 | xargs touch)
  as_alice "$disk/many"
  compare "list 200,000 entries" 8 \
    "$tarnwick -operation list -path $disk/many" "$alice /srv/bin/listFloor $disk/many" \
    -N --output=pipe -w 2 -r 5
  rm -rf "$disk/many"
}

bench_remove() {
  mkdir -p "$disk/template"
  (cd "$disk/template" && seq -f 'd%04g' 0 1999 | xargs mkdir &&
     for d in d*; do printf "$d/f%03d\n" $(seq 0 99); done | xargs touch)
  as_alice "$disk/template"
  compare "remove 200,000 files in 2,000 directories" 4 \
    "$tarnwick -operation remove -path $disk/tree" "$alice rm -rf $disk/tree" \
    -N -w 1 -r 3 --prepare "cp -a $disk/template $disk/tree"
  rm -rf "$disk/template" "$disk/tree"
}

bench_create_directory() {
  mkdir -p "$disk/mk"
  as_alice "$disk/mk"
  local deep
  deep="$disk/mk/$(seq -s / 1 50)"
  compare "create-directory 50 new levels" 4 \
    "$tarnwick -operation create-directory -path $deep" "$alice mkdir -p $deep" \
    -N -w 5 -r 25 --prepare "rm -rf $disk/mk/1"
  rm -rf "$disk/mk"
}

workloads=("$@")
((${#workloads[@]})) || workloads=(read-file create-file list remove create-directory)
for workload in "${workloads[@]}"; do
  "bench_${workload//-/_}"
done
umount "$disk"
