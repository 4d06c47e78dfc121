#!/usr/bin/env bash
# build.sh DIR [cmake args...]: configures and builds the project in DIR. It
# configures on every call, so that changed arguments take effect; on an
# existing DIR that runs the configure step again on its cache (seconds), and
# the build then redoes only what changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
cmake -S "$root" -B "$root/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$root/$dir"
