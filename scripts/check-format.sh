#!/usr/bin/env bash
# Fails when a C++ file of the work tree (tracked, or new and not ignored) is
# not laid out as .clang-format says, naming each such file. The layout is
# clang-format 14's (Debian 12), which scripts/install-deps.sh installs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

command -v clang-format >/dev/null 2>&1 || scripts/install-deps.sh

version=$(clang-format --version)
if [[ "$version" != *"clang-format version 14."* ]]; then
  echo "check-format: needs clang-format 14 (Debian 12's), found: $version" >&2
  exit 1
fi

files=()
while IFS= read -r -d '' file; do
  # A tracked file deleted in the work tree is still listed.
  [[ -f "$file" ]] && files+=("$file")
done < <(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h')

if ! report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
  unformatted=$(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$report" | sort -u)
  if [[ -z "$unformatted" ]]; then
    echo "$report" >&2
  else
    echo "check-format: these files are not formatted (clang-format -i FILE fixes one):" >&2
    echo "$unformatted" >&2
  fi
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
