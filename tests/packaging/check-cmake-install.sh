#!/bin/sh
# `cmake --install` from a build tree: a real install sets owner, group and
# mode by the groups present; a staged one (DESTDIR) leaves them to the
# package scripts. Installs go to temporary prefixes only.
# Usage: check-cmake-install.sh BUILD_DIR
set -u
. "$(dirname "$0")/lib.sh"
require_root
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/plain" "$work/with-group"
fake_accounts "$work/plain"
fake_accounts "$work/with-group" with-group
export work

# install_as ACCOUNTS BUILD_DIR PREFIX: prints owner, group and mode of the
# installed binary, then cmake's warning joined into one line.
install_as() {
  in_namespace "$1" "
    cmake --install '$2' --prefix '$work/$3' >'$work/log' 2>&1
    stat -c '%U:%G %a' '$work/$3/libexec/tarnwick/tarnwick'"
  awk '/^CMake Warning/ { inside = 1; next }
       inside && /^$/ { exit }
       inside { sub(/^ +/, ""); printf "%s%s", separator, $0; separator = " " }
       END { if (inside) print "" }' "$work/log"
}

check "install without group sitekeep" "root:root 4755
tarnwick: group sitekeep does not exist: $work/plain-prefix/libexec/tarnwick/tarnwick installed with mode 4755; the caller check is the only gate" \
  "$(install_as "$work/plain" "$1" plain-prefix)"
check "install with group sitekeep" "root:sitekeep 4750" \
  "$(install_as "$work/with-group" "$1" group-prefix)"

DESTDIR="$work/stage" cmake --install "$1" --prefix /usr >"$work/log" 2>&1 || cat "$work/log" >&2
check "staged install" "\
$work/stage/usr/libexec/tarnwick/tarnwick 755
$work/stage/usr/share/man/man8/tarnwick.8.gz 644" \
  "$(find "$work/stage" -type f -exec stat -c '%n %a' {} + | sort)"
finish
