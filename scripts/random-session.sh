#!/usr/bin/env bash
# Runs the random sessions (tests/shell/RandomSessionTest.cpp: the estimate's line grid and its
# cover page; tests/masters/RandomSessionTest.cpp: 品名管理's item grid and list of item masters,
# 単位設定, 発注先設定 and 計算式) from one seed, as long as asked, with the test programs of a
# build:
#
#   scripts/random-session.sh [SEED] [STEPS] [BUILD]
#
# SEED: a random one unless given, printed first; STEPS: 300; BUILD: build. A walk that holds
# prints how often it reached the kinds of steps it names; one that fails prints the rule that
# broke and its steps; one that ends the process prints its last steps. QE_WALKS names the walks
# to run ("LineGridWalk CoverPageWalk"), all of them unless set.
# The status is 0 when every walk held. The same seed gives the same steps for the same program.
set -u
cd "$(dirname "$0")/.."
seed=${1:-$(( (RANDOM << 15) | RANDOM ))}
steps=${2:-300}
build=${3:-build}
echo "seed $seed, $steps steps"

log=$(mktemp -d "${TMPDIR:-/tmp}/random-session.XXXXXX")
trap 'rm -rf "$log"' EXIT
status=0
for walk in shell:LineGridWalk shell:CoverPageWalk masters:ItemGridWalk \
  masters:ItemMasterListWalk masters:UnitEditorWalk masters:SupplierEditorWalk \
  masters:FormulaEditorWalk; do
  folder=${walk%%:*}
  suite=${walk#*:}
  case " ${QE_WALKS:-$suite} " in *" $suite "*) ;; *) continue ;; esac
  program=$build/tests/$folder/test_$folder
  if [ ! -x "$program" ]; then
    echo "no $program: build it first (make build BUILD=$build)" >&2
    exit 2
  fi
  QT_QPA_PLATFORM=offscreen QE_WALK_SEED=$seed QE_WALK_STEPS=$steps QE_WALK_TRACE=1 \
    "$program" --gtest_filter="Seeds/$suite.*" >"$log/out" 2>"$log/trace"
  result=$?
  if [ $result -eq 0 ]; then
    echo "$suite: held"
    grep -E '^seed [0-9]+, [0-9]+ steps, reached' "$log/out" | sed 's/^/  /'
  elif [ $result -gt 128 ]; then
    echo "$suite: the process ended (signal $((result - 128))) after these steps:"
    grep -E '^(seed|    )' "$log/trace" | tail -n 20
    tail -n 30 "$log/out"
    status=1
  else
    echo "$suite: failed"
    sed -n '/random walk, seed/,/^\[  FAILED/p' "$log/out"
    grep -v -E '^(seed|    )|does not support' "$log/trace" | tail -n 20
    status=1
  fi
done
exit $status
