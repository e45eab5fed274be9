#!/bin/sh
# The manual page lints clean: mandoc reports nothing at any level.
# Usage: check-manual-page.sh PAGE
set -u
report=$(mandoc -T lint "$1" 2>&1)
status=$?
if [ -n "$report" ] || [ "$status" -ne 0 ]; then
  printf 'mandoc -T lint %s (status %s):\n%s\n' "$1" "$status" "$report" >&2
  exit 1
fi
