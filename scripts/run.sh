#!/usr/bin/env bash
# Builds the application and runs it in the current directory (stop it with Ctrl-C).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh" build-app -DDPC_BUILD_TESTS=OFF -DDPC_BUILD_BENCHMARKS=OFF
exec "$root/build-app/modules/DPC/SM_SDK/src/SMWrapper/dpc_sm"
