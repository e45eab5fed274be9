#!/bin/sh
# The .deb: file list with modes and owners, control fields, the post-install
# script and the manual page inside.
# Usage: check-deb.sh PACKAGES SOURCE_DIR
set -u
. "$(dirname "$0")/lib.sh"
deb=$(echo "$1"/tarnwick_*.deb)
[ -f "$deb" ] || { echo "no single tarnwick_*.deb in $1" >&2; exit 1; }

check "file list (mode, owner, path)" "\
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/libexec/
drwxr-xr-x root/root ./usr/libexec/tarnwick/
-rwxr-xr-x root/root ./usr/libexec/tarnwick/tarnwick
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man8/
-rw-r--r-- root/root ./usr/share/man/man8/tarnwick.8.gz" \
  "$(dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }')"

field() { dpkg-deb -f "$deb" "$1"; }
summary=$(grep -v -e '^#' -e '^$' "$2/README.md" | head -n 1 | sed 's/\.$//')
check Package tarnwick "$(field Package)"
check Maintainer "sitekeep engineering <engineering@sitekeep.invalid>" "$(field Maintainer)"
check "Description synopsis" "$summary" "$(field Description | head -n 1)"
# glibc alone: libstdc++ and libgcc are linked into the binary.
check Depends "libc6 (>= N)" "$(field Depends | sed -E 's/^libc6 \(>= [0-9.]+\)$/libc6 (>= N)/')"

control=$(mktemp -d)
trap 'rm -rf "$control"' EXIT
dpkg-deb -e "$deb" "$control"
check "control files" "control md5sums postinst" "$(ls "$control" | tr '\n' ' ' | sed 's/ $//')"
check "postinst mode" "-rwxr-xr-x" "$(stat -c '%A' "$control/postinst")"
sh -n "$control/postinst" || check "postinst parses" "" "syntax error"

check "manual page matches doc/tarnwick.8" "" \
  "$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/man/man8/tarnwick.8.gz | gzip -dc |
     cmp - "$2/doc/tarnwick.8" 2>&1)"
finish
