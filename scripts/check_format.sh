#!/usr/bin/env bash
# check_format.sh [--fix]: checks that every hand-written C and C++ file is formatted as .clang-format says, and
# names each one that is not (exit status 1). With --fix it formats them in place instead. Hand-written means
# tracked by git and outside generated/, which stays as the generator writes it; build directories are never
# tracked. The style is measured with the clang-format of Debian 12 (version 14), which scripts/deps.sh installs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
cd "$root"

mapfile -t files < <(git ls-files -- '*.h' '*.hpp' '*.c' '*.cc' '*.cpp' ':!:generated/**')

if [[ "${1:-}" == "--fix" ]]; then
  clang-format -i --style=file "${files[@]}"
  exit 0
fi

# One clang-format for all files; each place it would change is reported as "FILE:LINE:COLUMN: error: ...".
if ! report=$(clang-format --dry-run --Werror --style=file "${files[@]}" 2>&1); then
  echo "not formatted (run: bash scripts/check_format.sh --fix):"
  grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/  /'
  exit 1
fi
echo "all ${#files[@]} hand-written C/C++ files are formatted"
