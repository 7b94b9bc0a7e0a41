#!/usr/bin/env bash
# What `make run` and `make test` would run (make -n runs nothing): run
# builds the editor's target alone and says so, test builds everything.
# Usage: make-targets.sh SOURCE-DIR
set -euo pipefail
cd "$1"
fail() { echo "FAIL: $*"; exit 1; }

run=$(make -n run BUILD=build-check)
echo "== make -n run"
echo "$run"
builds=$(grep -E '^cmake --build ' <<<"$run" || true)
[ "$(wc -l <<<"$builds")" -eq 1 ] || fail "make run should build once"
grep -qE -- '--target lumo$' <<<"$builds" || fail "make run builds more than the editor: $builds"
grep -q 'echo "== building the editor' <<<"$run" || fail "make run does not say what it builds"

test=$(make -n test BUILD=build-check)
echo "== make -n test"
echo "$test"
grep -qE '^cmake --build build-check -j[0-9]+$' <<<"$test" || fail "make test should build every target"
grep -q 'ctest' <<<"$test" || fail "make test runs no ctest"
echo "OK"
