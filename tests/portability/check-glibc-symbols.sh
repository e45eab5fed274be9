#!/usr/bin/env bash
# Fails when BINARY references a glibc symbol that glibc did not have at
# FLOOR. When each name first appeared comes from glibc's own x86_64 ABI
# lists (the *.abilist files), taken from the source tarball of Debian's
# glibc-source package and unpacked once into WORKDIR.
#
#   check-glibc-symbols.sh BINARY WORKDIR [FLOOR]
set -euo pipefail
binary=$1 workdir=$2 floor=${3:-GLIBC_2.28}

# Every referenced name counts, those that libstdc++ (linked in statically)
# brings and the fortified variants (__*_chk, __open_2) among them. These
# names reach a program built against an older glibc by another way:
exceptions=(
  "stat fstat lstat fstatat:the stat family, which headers before 2.33 turned into __xstat, __fxstat, __lxstat and __fxstatat"
  "dlopen dlsym dlerror dlclose dladdr dladdr1 dlinfo dlmopen dlvsym:in libc only from 2.34, in libdl from the start"
)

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

# Undefined dynamic symbols with a GLIBC_ version: "name version".
references=$(readelf --dyn-syms -W "$binary" |
  awk '$7 == "UND" && $8 ~ /@GLIBC_/ { split($8, part, "@"); print part[1], part[2] }' | sort -u)
[[ -n "$references" ]] || { echo "$binary references no versioned glibc symbol" >&2; exit 1; }

awk -v floor="$floor" -v binary="$binary" -v source="$(basename "$tarball")" '
  function newer(a, b,    x, y, n, m, i) {  # version a later than version b
    n = split(substr(a, 7), x, "."); m = split(substr(b, 7), y, ".")
    for (i = 1; i <= n || i <= m; i++) if (x[i] + 0 != y[i] + 0) return x[i] + 0 > y[i] + 0
    return 0
  }
  FNR == 1 { file++ }
  file == 1 {
    split($0, entry, ":"); count = split(entry[1], names, " ")
    for (i = 1; i <= count; i++) reason[names[i]] = entry[2]
    next
  }
  file == 2 { wanted[$1] = $2; next }
  $1 ~ /^GLIBC_/ && ($2 in wanted) && (!($2 in first) || newer(first[$2], $1)) { first[$2] = $1 }
  END {
    printf "glibc symbols of %s, by the first version of %s that has them:\n", binary, source
    # Grouped by version, oldest first, each group in name order.
    for (name in wanted) {
      version = (name in first) ? first[name] : wanted[name]
      if (!(version in members)) versions[++versionCount] = version
      members[version] = members[version] " " name
    }
    for (i = 2; i <= versionCount; i++)
      for (j = i; j > 1 && newer(versions[j - 1], versions[j]); j--) {
        swap = versions[j]; versions[j] = versions[j - 1]; versions[j - 1] = swap
      }
    for (i = 1; i <= versionCount; i++) {
      count = split(substr(members[versions[i]], 2), names, " ")
      for (k = 2; k <= count; k++)
        for (j = k; j > 1 && names[j - 1] > names[j]; j--) {
          swap = names[j]; names[j] = names[j - 1]; names[j - 1] = swap
        }
      line = "  " versions[i] ":"
      for (k = 1; k <= count; k++) line = line " " names[k]
      print line
    }
    failed = 0
    verdicts = "sort"
    for (name in wanted) {
      version = (name in first) ? first[name] : wanted[name]
      if (!newer(version, floor)) continue
      if (name in reason) { print "allowed: " name " (" version "): " reason[name] | verdicts; continue }
      print "too new: " name " (" version ")" | verdicts
      failed++
    }
    close(verdicts)
    if (failed) { printf "FAIL: %d glibc symbols newer than %s\n", failed, floor; exit 1 }
    print "OK: no glibc symbol newer than " floor
  }
' <(printf '%s\n' "${exceptions[@]}") <(printf '%s\n' "$references") "${abilists[@]}"
