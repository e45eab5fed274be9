#!/bin/sh
# The .deb: file list with modes and owners, control fields, the post-install
# script, the manual page, the licence and the changelog inside.
# Usage: check-deb.sh PACKAGES SOURCE_DIR SYSROOT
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
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/tarnwick/
-rw-r--r-- root/root ./usr/share/doc/tarnwick/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/doc/tarnwick/copyright
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/tarnwick
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man8/
-rw-r--r-- root/root ./usr/share/man/man8/tarnwick.8.gz" \
  "$(dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }')"

field() { dpkg-deb -f "$deb" "$1"; }
check Package tarnwick "$(field Package)"
check Maintainer "sitekeep engineering <engineering@sitekeep.invalid>" "$(field Maintainer)"
check "Description synopsis" "Setuid-root helper of the sitekeep hosting product on cPanel servers" \
  "$(field Description | head -n 1)"
# glibc alone (libstdc++ and libgcc are linked into the binary), at a floor
# that the oldest glibc served, 2.28, meets.
depends=$(field Depends)
check Depends "libc6 (>= N)" "$(printf '%s\n' "$depends" | sed -E 's/^libc6 \(>= [0-9.]+\)$/libc6 (>= N)/')"
floor=$(printf '%s\n' "$depends" | sed -E 's/^libc6 \(>= ([0-9.]+)\)$/\1/')
dpkg --compare-versions "$floor" le 2.28 || check "libc6 floor at most 2.28" "2.28 or older" "$floor"

control=$(mktemp -d)
trap 'rm -rf "$control"' EXIT
dpkg-deb -e "$deb" "$control"
check "control files" "control md5sums postinst" "$(ls "$control" | tr '\n' ' ' | sed 's/ $//')"
check "postinst mode" "-rwxr-xr-x" "$(stat -c '%A' "$control/postinst")"
sh -n "$control/postinst" || check "postinst parses" "" "syntax error"

payload() { dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "$1"; }
check "manual page matches doc/tarnwick.8" "" \
  "$(payload ./usr/share/man/man8/tarnwick.8.gz | gzip -dc | cmp - "$2/doc/tarnwick.8" 2>&1)"

# The licence is LICENSE's: its name in the copyright file's License field,
# its text (each line indented, empty ones as " .") below.
copyright=$(payload ./usr/share/doc/tarnwick/copyright)
check "copyright names LICENSE's licence" "License: $(head -n 1 "$2/LICENSE")" \
  "$(printf '%s\n' "$copyright" | grep '^License:')"
check "copyright quotes LICENSE" "$(tail -n +3 "$2/LICENSE" | sed -e 's/^$/./' -e 's/^/ /')" \
  "$(printf '%s\n' "$copyright" | sed -n '/^License:/,$p' | tail -n +2)"
changelog=$(payload ./usr/share/doc/tarnwick/changelog.Debian.gz | gzip -dc)
check "changelog names this version" "tarnwick ($(field Version)) stable; urgency=medium" \
  "$(printf '%s\n' "$changelog" | head -n 1)"
# The sysroot's packages, by name and version, so that the build can be repeated.
check "changelog names the sysroot's packages" "$(sed 's/^/      /' "$3/.packages")" \
  "$(printf '%s\n' "$changelog" | sed -n '/^  \* Built by .* against Debian [a-z]*.s packages:$/,/^$/p' | sed -e 1d -e '$d')"
finish
