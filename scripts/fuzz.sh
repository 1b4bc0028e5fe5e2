#!/usr/bin/env bash
# Builds the libFuzzer targets (clang++, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz and runs each for a bounded time on a copy of its corpus, so the
# committed corpus stays as it is. Exits non-zero when a target finds a crash;
# the reproducer is left in build-fuzz/fuzz-work/<target>/artifacts/ and belongs,
# once fixed, in fuzz/corpus/<target>/ so that CTest replays it.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 60)
set -euo pipefail

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [SECONDS_PER_TARGET]" >&2
  exit 2
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
targets=(fuzz_records fuzz_board_frames)

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSORVALY_FUZZ=ON \
  -DSORVALY_BUILD_UI=OFF
ninja -C "$build" -j2 "${targets[@]}"

status=0
for target in "${targets[@]}"; do
  work="$build/fuzz-work/$target"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp -R "$root/fuzz/corpus/$target/." "$work/corpus/"
  echo "== $target: ${seconds}s"
  if ! "$build/fuzz/$target" \
      -max_total_time="$seconds" \
      -timeout=10 \
      -dict="$root/fuzz/records.dict" \
      -artifact_prefix="$work/artifacts/" \
      -print_final_stats=1 \
      "$work/corpus"; then
    echo "== $target: FAILED, reproducer in $work/artifacts/" >&2
    status=1
  fi
done
exit "$status"
