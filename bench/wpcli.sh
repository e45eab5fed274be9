#!/usr/bin/env bash
# What run-wp-cli adds on top of PHP itself: hyperfine, side by side, the
# fake PHP wrapper started directly and through tarnwick, without and with
# the time limiter. Runs in the test sandbox as the service account.
#
#   bench/wpcli.sh [BUILD_DIR]     (default build/release; run as root)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/release}

if [[ "${TARNWICK_BENCH_INSIDE:-}" != 1 ]]; then
  export TARNWICK_BINARY="$build/tarnwick" TARNWICK_FAKES="$build/tests/fakes/out"
  export TARNWICK_BENCH_INSIDE=1
  exec "$top/tests/blackbox/sandbox.sh" "$0" "$@"
fi

install -m 0755 /srv/fakes/php /usr/local/bin/php
install -d -o 1001 -g 1001 /home/alice/public_html
cd /home/alice/public_html

site=/home/alice/public_html
php="/usr/local/bin/php -r \"require '/usr/local/cpanel/3rdparty/sitekeep/plib/vendor/wp-cli/sitekeep-wp-cli.php';\""
php+=" -d safe_mode=off -d display_errors=on -d opcache.enable_cli=off -d open_basedir="
php+=" -d error_reporting=341"
tail_args="--no-header -- --no-color --path=$site cli version"
tarnwick="/srv/bin/tarnwick -operation run-wp-cli -user alice -work-dir $site"

# hyperfine runs as sitekeep, the only caller tarnwick accepts, and ahead of
# other work on a busy machine (real-time priority, inherited by the children).
chrt --fifo 10 setpriv --reuid=990 --regid=990 --init-groups -- \
  hyperfine -N --warmup 50 --runs 1000 --export-json /srv/control/wpcli.json \
  -n "php" "$php $tail_args" \
  -n "tarnwick, no limit" "$tarnwick -php-max-execution-time 0 -- cli version" \
  -n "timeout php" "/usr/bin/timeout -- 60 $php -d max_execution_time=60 $tail_args" \
  -n "tarnwick, limit 60" "$tarnwick -- cli version"

# Medians, and what tarnwick adds to each.
python3 - /srv/control/wpcli.json <<'PY'
import json, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
wall = {name: r["median"] * 1e3 for name, r in runs.items()}
cpu = {name: (r["user"] + r["system"]) * 1e3 for name, r in runs.items()}
for name in runs:
    print(f"{name:20} median {wall[name]:7.3f} ms   min {runs[name]['min'] * 1e3:7.3f} ms   "
          f"cpu (user+sys, mean) {cpu[name]:6.3f} ms")
for bare, wrapped in (("php", "tarnwick, no limit"), ("timeout php", "tarnwick, limit 60")):
    print(f"{wrapped:20} adds {wall[wrapped] - wall[bare]:6.3f} ms median, "
          f"{cpu[wrapped] - cpu[bare]:6.3f} ms cpu")
PY
