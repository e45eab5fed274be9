#!/bin/sh
# The packages as installed: the .deb unpacked into a throwaway root runs,
# and the post-install scripts of both packages set owner, group and mode as
# the server's groups and dpkg-statoverride entries say. The scripts run
# against a faked /usr/libexec, /etc/passwd and /etc/group in private mount
# namespaces; the host's dpkg database, groups and /usr stay untouched.
# Usage: check-installed.sh PACKAGES
set -u
. "$(dirname "$0")/lib.sh"
require_root
deb=$(echo "$1"/tarnwick_*.deb)
rpm=$(echo "$1"/tarnwick-*.rpm)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
binary=/usr/libexec/tarnwick/tarnwick

# The unpacked binary starts and refuses root, which is not the service
# account. TODO: run real requests once the black-box sandbox can host it.
dpkg -x "$deb" "$work/root"
"$work/root$binary" -h >"$work/out" 2>"$work/err"
check "unpacked binary run by root: status" 42 $?
check "unpacked binary run by root: stdout" "" "$(cat "$work/out")"
check "unpacked binary run by root: stderr" \
  "[error]PermissionsDenied: current user is not the sitekeep[/error]" "$(cat "$work/err")"

dpkg-deb -e "$deb" "$work/control"
rpm -qp --qf '%{POSTIN}' "$rpm" >"$work/post"
mkdir -p "$work/plain" "$work/with-group" "$work/admindir"
fake_accounts "$work/plain"
fake_accounts "$work/with-group" with-group
: >"$work/admindir/statoverride"
export work binary service_id
# dpkg-statoverride reads its list from here instead of /var/lib/dpkg.
export DPKG_ADMINDIR="$work/admindir"

# install ACCOUNTS SCRIPT ARGUMENTS...: puts the packaged binary (0755, as
# shipped) in place, runs the post-install script, prints owner, group, mode
# and the script's messages.
post_install() {
  in_namespace "$1" "
    mkdir -p /usr/libexec/tarnwick
    cp '$work/root$binary' $binary
    sh $2 $3 2>'$work/notice'
    stat -c '%U:%G %a' $binary
    cat '$work/notice'"
}
notice="tarnwick: group sitekeep does not exist: $binary installed with mode 4755; the caller check is the only gate"

check "deb postinst without group sitekeep" "root:root 4755
$notice" "$(post_install "$work/plain" "$work/control/postinst" configure)"
check "deb postinst with group sitekeep" "root:sitekeep 4750" \
  "$(post_install "$work/with-group" "$work/control/postinst" configure)"
check "deb postinst on abort-upgrade" "root:root 755" \
  "$(post_install "$work/with-group" "$work/control/postinst" abort-upgrade)"
echo "root root 0700 $binary" >"$work/admindir/statoverride"
check "deb postinst leaves a dpkg-statoverride entry alone" "root:root 755" \
  "$(post_install "$work/with-group" "$work/control/postinst" configure)"
: >"$work/admindir/statoverride"

check "rpm %post without group sitekeep" "root:root 4755
$notice" "$(post_install "$work/plain" "$work/post" 1)"
check "rpm %post with group sitekeep" "root:sitekeep 4750" \
  "$(post_install "$work/with-group" "$work/post" 2)"

# Mode 4750 gates: the service account gets past the caller check (no
# operation named, so OperationNotFound), anyone outside the group cannot
# even start the program.
check "installed with group: who may run it" "\
sitekeep: status 42: [error]OperationNotFound: unknown operation provided: [/error]
nobody: not started" "$(in_namespace "$work/with-group" "
    mkdir -p /usr/libexec/tarnwick
    cp '$work/root$binary' $binary
    sh '$work/control/postinst' configure
    status=0
    setpriv --reuid=$service_id --regid=$service_id --groups=$service_id $binary 2>'$work/err' || status=\$?
    echo \"sitekeep: status \$status: \$(cat '$work/err')\"
    if setpriv --reuid=65534 --regid=65534 --clear-groups $binary 2>/dev/null; then
      echo 'nobody: started'
    else
      echo 'nobody: not started'
    fi")"
finish
