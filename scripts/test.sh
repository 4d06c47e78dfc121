#!/usr/bin/env bash
# Checks the formatting of the hand-written code, then builds and runs every
# test: a normal build and one with AddressSanitizer and
# UndefinedBehaviorSanitizer; then the tests of the areas with threads (the
# platform, the generated service, the wrappers and the application) under
# ThreadSanitizer. A format or build error stops it at once; failing tests do
# not: the later builds still build and run theirs, and at the end it lists
# the tests that failed in each build and exits with status 1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
bash "$root/scripts/check_format.sh"

jobs=$(nproc)
failures=""
run() {
  local dir=$1; shift
  echo "== $dir"
  bash "$root/scripts/build.sh" "$dir" -DDPC_WERROR=ON "$@"
  local log
  log=$(mktemp)
  if ! ctest --test-dir "$root/$dir" --output-on-failure -j "$jobs" | tee "$log"; then
    # ctest's own list of the failed tests ("  378 - Name (Failed)").
    local listed
    listed=$(sed -n '/^The following tests FAILED:/,$p' "$log" | grep -E '^[[:space:]]+[0-9]+ - ' || true)
    [ -n "$listed" ] || listed="	(no list of failed tests: see the output of ctest above)"
    failures+="$dir:"$'\n'"$listed"$'\n'
  fi
  rm -f "$log"
}

run build
run build-asan -DDPC_SANITIZE=address,undefined -DDPC_BUILD_BENCHMARKS=OFF
run build-tsan -DDPC_SANITIZE=thread -DDPC_BUILD_BENCHMARKS=OFF "-DDPC_TEST_AREAS=log;com;service;wrapper;app"

if [ -n "$failures" ]; then
  printf '== tests that failed, by build\n%s' "$failures"
  exit 1
fi
echo "== every test passed in build, build-asan and build-tsan"
