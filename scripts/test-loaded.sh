#!/usr/bin/env bash
# The tests on a busy machine: PASSES runs of every test with three jobs a core in random order,
# each followed, when run as root, by the same run as an ordinary user (test-as-user.sh); then
# each test program run whole, as one process runs all its tests, from the root folder and with
# a temporary folder of its own that must be empty at the end.
# Usage: test-loaded.sh [BUILD [PASSES]]   (build, 5 passes)
set -euo pipefail

build=$(realpath "${1:-build}")
passes=${2:-5}
jobs=$((3 * $(nproc)))
here=$(dirname "$(realpath "$0")")

for ((pass = 1; pass <= passes; pass++)); do
  echo "test-loaded: pass $pass of $passes (ctest -j $jobs --schedule-random)"
  (cd "$build" && QT_QPA_PLATFORM=offscreen ctest -j "$jobs" --schedule-random --output-on-failure)
  bash "$here/test-as-user.sh" "$build" -j "$jobs" --schedule-random
done

# One program: its output and what it left, on failure only.
whole() {
  local program=$1 tmp status=0 left
  tmp=$(mktemp -d)
  # Open to the ordinary user that root's tests start some programs as, as /tmp is.
  chmod 1777 "$tmp"
  (cd / && TMPDIR=$tmp QT_QPA_PLATFORM=offscreen "$program" >"$tmp.log" 2>&1) || status=$?
  left=$(cd "$tmp" && find . -mindepth 1 -maxdepth 2)
  if [ "$status" -ne 0 ] || [ -n "$left" ]; then
    grep -E '^\[  FAILED  \]' "$tmp.log" || tail -20 "$tmp.log"
    echo "test-loaded: ${program##*/} ended with $status${left:+, leaving: $left}"
    status=1
  fi
  rm -rf "$tmp" "$tmp.log"
  return "$status"
}
export -f whole

echo "test-loaded: each test program whole"
find "$build/tests" -maxdepth 2 -type f -perm -u+x -name 'test_*' -print0 |
  xargs -0 -n1 -P "$(nproc)" bash -c 'whole "$0"'
echo "test-loaded: all passed"
