# Shared by the packaging tests (POSIX sh). Nothing here changes the host:
# accounts, groups and /usr/libexec are faked inside private mount namespaces.

failures=0

# check WHAT EXPECTED ACTUAL
check() {
  if [ "$2" != "$3" ]; then
    printf 'FAIL %s\n--- expected\n%s\n--- actual\n%s\n' "$1" "$2" "$3" >&2
    failures=$((failures + 1))
  fi
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
}

# Tests that install or change ownership need root; CTest counts 77 as skipped.
require_root() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: needs root" >&2
    exit 77
  fi
}

# An id that the host's user and group files do not use.
free_id() {
  id=4242
  while grep -q "^[^:]*:[^:]*:$id:" /etc/passwd /etc/group; do id=$((id + 1)); done
  echo "$id"
}

# fake_accounts DIR [with-group]: writes DIR/passwd and DIR/group, copies of
# the host's without any sitekeep entry; with-group adds the service account
# sitekeep and its group (id in $service_id).
fake_accounts() {
  grep -v '^sitekeep:' /etc/passwd >"$1/passwd"
  grep -v '^sitekeep:' /etc/group >"$1/group"
  if [ "${2:-}" = with-group ]; then
    echo "sitekeep:x:$service_id:$service_id:sitekeep:/nonexistent:/usr/sbin/nologin" >>"$1/passwd"
    echo "sitekeep:x:$service_id:" >>"$1/group"
  fi
}

# in_namespace ACCOUNTS_DIR SCRIPT: runs SCRIPT with sh in a private mount
# namespace where /etc/passwd and /etc/group are the fakes in ACCOUNTS_DIR and
# /usr/libexec is an empty tmpfs (which, unlike many /tmp mounts, honours the
# setuid bit).
in_namespace() {
  unshare --mount --propagation private sh -e -c '
    mount --bind "$1/passwd" /etc/passwd
    mount --bind "$1/group" /etc/group
    mount -t tmpfs -o mode=0755 tarnwick-test /usr/libexec
    exec sh -e -c "$2"' in_namespace "$1" "$2"
}

service_id=$(free_id)
