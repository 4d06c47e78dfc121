#!/usr/bin/env bash
# Checks the formatting of the hand-written code, then builds and runs every
# test: a normal build and one with AddressSanitizer and
# UndefinedBehaviorSanitizer; then the tests of the areas with threads (the
# platform, the generated service, the wrappers and the application) under
# ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
bash "$root/scripts/check_format.sh"

jobs=$(nproc)
run() {
  local dir=$1; shift
  echo "== $dir"
  bash "$root/scripts/build.sh" "$dir" -DDPC_WERROR=ON "$@"
  ctest --test-dir "$root/$dir" --output-on-failure -j "$jobs"
}

run build
run build-asan -DDPC_SANITIZE=address,undefined -DDPC_BUILD_BENCHMARKS=OFF
run build-tsan -DDPC_SANITIZE=thread -DDPC_BUILD_BENCHMARKS=OFF "-DDPC_TEST_AREAS=log;com;service;wrapper;app"
