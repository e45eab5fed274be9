#!/bin/sh
# The .rpm: file list with modes and owners, requirements, metadata and the
# verify flags of the binary, whose group and mode %post sets, and the
# changelog that names the build's sysroot.
# Usage: check-rpm.sh PACKAGES SOURCE_DIR SYSROOT
set -u
. "$(dirname "$0")/lib.sh"
rpm=$(echo "$1"/tarnwick-*.rpm)
[ -f "$rpm" ] || { echo "no single tarnwick-*.rpm in $1" >&2; exit 1; }

check "file list (mode, owner, group, path)" "\
drwxr-xr-x root root /usr/libexec/tarnwick
-rwxr-xr-x root root /usr/libexec/tarnwick/tarnwick
drwxr-xr-x root root /usr/share/licenses/tarnwick
-rw-r--r-- root root /usr/share/licenses/tarnwick/LICENSE
-rw-r--r-- root root /usr/share/man/man8/tarnwick.8.gz" \
  "$(rpm -qlpv "$rpm" | awk '{ print $1, $3, $4, $9 }')"

query() { rpm -qp --qf "$1" "$rpm"; }
check Name tarnwick "$(query '%{NAME}')"
check Vendor "sitekeep" "$(query '%{VENDOR}')"
check Packager "sitekeep engineering <engineering@sitekeep.invalid>" "$(query '%{PACKAGER}')"
check URL "https://sitekeep.invalid/tarnwick" "$(query '%{URL}')"
check Summary "Setuid-root helper of the sitekeep hosting product on cPanel servers" "$(query '%{SUMMARY}')"
check "License is LICENSE's first line" "$(head -n 1 "$2/LICENSE")" "$(query '%{LICENSE}')"
check "LICENSE is marked %license" "/usr/share/licenses/tarnwick/LICENSE" "$(rpm -qp --licensefiles "$rpm")"
check Relocations "(none)" "$(query '%{PREFIXES}')"
# glibc alone (and the shell for %post): rpmbuild's libc.so.6 and libdl.so.2 symbol
# requirements are all glibc's.
check "Requires beyond glibc" "" \
  "$(rpm -qpR "$rpm" | grep -v -E '^(glibc|/bin/sh|(libc\.so\.6|libdl\.so\.2)(\(.*\))?\(64bit\)|rtld\(GNU_HASH\)|rpmlib\(.*\) <= .*)$')"
check "Requires glibc" "glibc" "$(rpm -qpR "$rpm" | grep -x glibc)"
# Every GLIBC_ version required is one that EL8's glibc 2.28 has.
check "GLIBC_ versions required beyond 2.28" "" \
  "$(rpm -qpR "$rpm" | sed -n -E 's/^libc\.so\.6\(GLIBC_([0-9.]+)\)\(64bit\)$/\1/p' |
     while read -r version; do dpkg --compare-versions "$version" le 2.28 || echo "GLIBC_$version"; done)"
check "GLIBC_ versions required" yes "$(rpm -qpR "$rpm" | grep -q '(GLIBC_2\.' && echo yes)"
check "changelog names the sysroot's packages" "$(sed 's/^/    /' "$3/.packages")" \
  "$(rpm -qp --changelog "$rpm" | sed -n '/^- Built by .* against Debian [a-z]*.s packages:$/,$p' | sed 1d)"
# rpm -V must not flag what %post changes: RPMVERIFY_GROUP 0x10, MODE 0x40.
flags=$(rpm -qp --qf '[%{FILEVERIFYFLAGS} %{FILENAMES}\n]' "$rpm" | awk '$2 == "/usr/libexec/tarnwick/tarnwick" { print $1 }')
check "binary verifies neither group nor mode" 0 $((flags & 0x50))
check "post-install script present" yes "$(query '%{POSTIN}' | grep -q 'chmod 4750' && echo yes)"
finish
