#!/usr/bin/env bash
# Runs a command as root inside a throwaway sandbox: a private mount namespace
# with its own user database, cPanel account files, homes, and tarnwick
# installed setuid root. Nothing outside the namespace changes.
#
#   TARNWICK_BINARY=path/to/tarnwick [TARNWICK_FAKES=dir] sandbox.sh COMMAND [ARG...]
#
# TARNWICK_SANITIZED=1 installs the binary without the setuid bit (a
# sanitizer runtime refuses to run setuid); the harness then starts it with
# the caller as real user and root as effective user instead.
set -euo pipefail

if [[ "${TARNWICK_IN_SANDBOX:-}" != 1 ]]; then
  [[ $EUID -eq 0 ]] || { echo "sandbox.sh: must run as root" >&2; exit 1; }
  [[ -x "${TARNWICK_BINARY:-}" ]] || { echo "sandbox.sh: TARNWICK_BINARY is not set" >&2; exit 1; }
  export TARNWICK_IN_SANDBOX=1
  exec unshare --mount --propagation private -- "$0" "$@"
fi

top=/srv
mount -t tmpfs -o mode=0755,size=2g tarnwick-sandbox "$top"
mkdir -p "$top"/{etc,bin,fakes,control} "$top"/overlay/{var,lib,localbin}/{upper,work}

# The user database. sitekeep is the only allowed caller; alice, bob and
# carol are cPanel accounts; the rest are there to be refused.
cat >"$top/etc/passwd" <<'PASSWD'
root:x:0:0:root:/root:/bin/bash
sitekeep:x:990:990:sitekeep service:/home/sitekeep:/bin/sh
sysacct:x:998:998:system account:/home/sysacct:/usr/sbin/nologin
alice:x:1001:1001:Alice Example,,,:/home/alice:/bin/bash
bob:x:1002:1002:Bob Example:/home/bob:/bin/bash
carol:x:1003:1003:Carol Example:/home/carol:/bin/bash
gzero:x:1004:0:group zero:/home/gzero:/bin/bash
toor:x:0:0:uid zero:/home/toor:/bin/bash
outsider:x:1010:1010:not the service account:/home/outsider:/bin/sh
maxuid:x:4294967295:1006:uid is the no-change value:/home/maxuid:/bin/sh
maxgid:x:1007:4294967295:gid is the no-change value:/home/maxgid:/bin/sh
nohome:x:1008:1008:empty home::/bin/sh
nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin
PASSWD
cat >"$top/etc/group" <<'GROUP'
root:x:0:
staff:x:50:carol
sitekeep:x:990:
sysacct:x:998:
alice:x:1001:
bob:x:1002:
carol:x:1003:
devs:x:1100:carol,sitekeep
outsider:x:1010:
nohome:x:1008:
nogroup:x:65534:
GROUP
printf 'passwd: files\ngroup: files\nshadow: files\n' >"$top/etc/nsswitch.conf"
for file in passwd group nsswitch.conf; do mount --bind "$top/etc/$file" "/etc/$file"; done

mount -t tmpfs -o mode=0755 tarnwick-home /home
mount -t tmpfs -o mode=0700 tarnwick-root /root
for pair in var:/var lib:/usr/lib localbin:/usr/local/bin; do
  name=${pair%%:*} target=${pair#*:}
  mkdir -p "$target"
  mount -t overlay overlay \
    -o "lowerdir=$target,upperdir=$top/overlay/$name/upper,workdir=$top/overlay/$name/work" "$target"
done

# The panel's account files; toor and gzero have one so that only their ids
# refuse them.
rm -rf /var/cpanel && mkdir -p /var/cpanel/users
for account in alice bob carol toor gzero maxuid maxgid nohome; do
  echo "USER=$account" >"/var/cpanel/users/$account"
done
chmod 0700 /var/cpanel/users

for account in sitekeep:990:990 sysacct:998:998 alice:1001:1001 bob:1002:1002 \
               carol:1003:1003 gzero:1004:0 outsider:1010:1010; do
  IFS=: read -r name uid gid <<<"$account"
  mkdir -m 0711 "/home/$name"
  chown "$uid:$gid" "/home/$name"
done
rm -f /usr/lib/liblve.so.0

install -o root -g root -m 0755 "$TARNWICK_BINARY" "$top/bin/tarnwick"
[[ "${TARNWICK_SANITIZED:-0}" == 1 ]] || chmod 4755 "$top/bin/tarnwick"
if [[ -n "${TARNWICK_FAKES:-}" && -d "$TARNWICK_FAKES" ]]; then
  cp -a "$TARNWICK_FAKES"/. "$top/fakes/"
fi
chmod 0777 "$top/control"

unset TARNWICK_IN_SANDBOX
exec "$@"
