#!/usr/bin/env bash
# Fails when BINARY needs more of glibc than glibc had at FLOOR: a reference
# bound to a symbol version newer than FLOOR, or a reference to a glibc name
# with no version at all. The versions are the ones the binary carries, with
# no exception by name. An unversioned reference (most often a weak one to a
# function that the build's glibc lacked) binds to whatever the running glibc
# has, so the binary would behave differently by system. Which names are
# glibc's comes from glibc's own x86_64 ABI lists (the *.abilist files), taken
# from the source tarball of Debian's glibc-source package and unpacked once
# into WORKDIR.
#
#   check-glibc-symbols.sh BINARY WORKDIR [FLOOR]
set -euo pipefail
binary=$1 workdir=$2 floor=${3:-GLIBC_2.28}

tarball=$(find /usr/src/glibc -maxdepth 1 -name 'glibc-*.tar.xz' 2>/dev/null | sort -V | tail -n 1)
[[ -n "$tarball" ]] || { echo "no glibc source tarball in /usr/src/glibc: install glibc-source" >&2; exit 1; }
lists="$workdir/$(basename "$tarball" .tar.xz)"
mkdir -p "$workdir"
(
  flock 9
  if [[ ! -e "$lists/.complete" ]]; then
    rm -rf "$lists" && mkdir -p "$lists"
    tar -xJf "$tarball" -C "$lists" --strip-components=1 --wildcards --exclude='*/x32/*' \
      '*/sysdeps/unix/sysv/linux/x86_64/*.abilist'
    touch "$lists/.complete"
  fi
) 9>"$workdir/.lock"
mapfile -t abilists < <(find "$lists" -name '*.abilist' | sort)
((${#abilists[@]})) || { echo "no x86_64 ABI lists in $tarball" >&2; exit 1; }

# Undefined dynamic symbols: "name version", the version "-" where none is bound.
references=$(readelf --dyn-syms -W "$binary" |
  awk '$7 == "UND" && $8 != "" { n = split($8, part, "@"); print part[1], (n > 1 ? part[2] : "-") }' | sort -u)
grep -q ' GLIBC_' <<<"$references" || { echo "$binary references no versioned glibc symbol" >&2; exit 1; }

awk -v floor="$floor" -v binary="$binary" '
  function sortNames(list, count,    i, j, swap) {  # in place, by name
    for (i = 2; i <= count; i++)
      for (j = i; j > 1 && list[j - 1] > list[j]; j--) { swap = list[j]; list[j] = list[j - 1]; list[j - 1] = swap }
  }
  function newer(a, b,    x, y, n, m, i) {  # version a later than version b
    if (a !~ /^GLIBC_[0-9.]+$/) return 1       # GLIBC_PRIVATE and the like
    n = split(substr(a, 7), x, "."); m = split(substr(b, 7), y, ".")
    for (i = 1; i <= n || i <= m; i++) if (x[i] + 0 != y[i] + 0) return x[i] + 0 > y[i] + 0
    return 0
  }
  FNR == 1 { file++ }
  file == 1 { version[$1] = $2; next }
  $1 ~ /^GLIBC_/ && ($2 in version) { glibc[$2] = 1 }
  END {
    printf "glibc symbol versions that %s references:\n", binary
    for (name in version) {
      v = version[name]
      if (v == "-") {
        if (name in glibc) verdict[++failed] = "unversioned: " name
        continue
      }
      if (v !~ /^GLIBC_/) continue
      if (!(v in members)) versions[++versionCount] = v
      members[v] = members[v] " " name
      if (newer(v, floor)) verdict[++failed] = "too new: " name " (" v ")"
    }
    # Grouped by version, oldest first, each group in name order.
    for (i = 2; i <= versionCount; i++)
      for (j = i; j > 1 && newer(versions[j - 1], versions[j]); j--) {
        swap = versions[j]; versions[j] = versions[j - 1]; versions[j - 1] = swap
      }
    for (i = 1; i <= versionCount; i++) {
      count = split(substr(members[versions[i]], 2), names, " ")
      sortNames(names, count)
      line = "  " versions[i] ":"
      for (k = 1; k <= count; k++) line = line " " names[k]
      print line
    }
    sortNames(verdict, failed)
    for (i = 1; i <= failed; i++) print verdict[i]
    if (failed) { printf "FAIL: %d glibc references beyond %s\n", failed, floor; exit 1 }
    print "OK: no glibc reference beyond " floor
  }
' <(printf '%s\n' "$references") "${abilists[@]}"
