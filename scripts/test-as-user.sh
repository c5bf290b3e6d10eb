#!/usr/bin/env bash
# Runs the tests of a build again as an ordinary user. As root no file permission refuses
# anything, so the refusals users meet would never run.
# Usage: test-as-user.sh [BUILD [CTEST ARGUMENTS...]] (by default every test, -j nproc).
#
# Run as root: the account qevo-ci (QEVO_TEST_USER names another) is made when missing, the
# build tree is the account's for the length of the run (ctest and the seed writer write
# there), and a folder above the tree that others cannot pass (/root, for one) gets that right
# for the run; everything is put back at the end. Run as anyone else, it does nothing: the
# tests ran as an ordinary user already.
set -euo pipefail

build=$(realpath "${1:-build}")
shift || true
[ $# -gt 0 ] || set -- -j "$(nproc)"
user=${QEVO_TEST_USER:-qevo-ci}

if [ "$(id -u)" -ne 0 ]; then
  echo "test-as-user: running as $(id -un), an ordinary user already; nothing more to run"
  exit 0
fi
[ -f "$build/CTestTestfile.cmake" ] || { echo "test-as-user: no tests in $build" >&2; exit 2; }
source=$(sed -n 's/^# Source directory: //p' "$build/CTestTestfile.cmake")

if ! id -u "$user" >/dev/null 2>&1; then
  useradd --system --user-group --no-create-home --home-dir /nonexistent \
          --shell /usr/sbin/nologin "$user"
fi

undo=()
home=""
restore() {
  local i
  for ((i = ${#undo[@]} - 1; i >= 0; i--)); do eval "${undo[i]}" || true; done
  [ -n "$home" ] && rm -rf "$home"
}
trap restore EXIT

owner=$(stat -c %u:%g "$build")
chown -R "$user:$user" "$build"
undo+=("chown -R $owner $(printf %q "$build")")

# Each folder from the root down to the source and the build that the account cannot pass.
for top in "$source" "$build"; do
  dir=""
  IFS=/ read -ra parts <<<"${top#/}"
  for part in "${parts[@]}"; do
    dir="$dir/$part"
    runuser -u "$user" -- test -x "$dir" && continue
    undo+=("chmod $(stat -c %a "$dir") $(printf %q "$dir")")
    chmod o+x "$dir"
  done
done

if ! runuser -u "$user" -- test -r "$source/CMakeLists.txt"; then
  echo "test-as-user: $user cannot read the sources in $source (made under a private umask?)" >&2
  exit 2
fi

# A home of its own, as a login would give, and nothing of root's environment besides the
# locale and the path.
home=$(mktemp -d /tmp/qevo-ci-home.XXXXXX)
mkdir -m 700 "$home/run"
chown -R "$user:$user" "$home"
chmod 700 "$home"

echo "test-as-user: the tests of $build as $user"
runuser -u "$user" -- env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$home/run" \
  ${LANG:+LANG="$LANG"} ${LC_ALL:+LC_ALL="$LC_ALL"} ${TZ:+TZ="$TZ"} QT_QPA_PLATFORM=offscreen \
  ctest --test-dir "$build" --output-on-failure "$@"
