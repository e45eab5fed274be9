#!/bin/sh
# The distributions' own checks pass: lintian reports no error and no warning
# on the .deb (its overrides carry their reasons, cmake/lintian-overrides);
# rpmlint reports nothing on the .rpm but the missing signature, which the
# vendor adds at release (README), and the findings accepted with a reason
# in rpmlint.toml.
# Usage: check-lint.sh PACKAGES
set -u
. "$(dirname "$0")/lib.sh"
deb=$(echo "$1"/tarnwick_*.deb)
rpm=$(echo "$1"/tarnwick-*.rpm)

report=$(lintian "$deb" 2>&1)
check "lintian errors and warnings" "" "$(printf '%s\n' "$report" | grep -E '^[EW]: ')"
printf '%s\n' "$report"

report=$(rpmlint -c "$(dirname "$0")/rpmlint.toml" "$rpm" 2>&1)
check "rpmlint errors and warnings" "tarnwick.x86_64: E: no-signature" \
  "$(printf '%s\n' "$report" | grep -E '^[^ ]+: [EW]: ')"
printf '%s\n' "$report" | grep -E '^[^ ]+: [A-Z]: |checked;'
finish
