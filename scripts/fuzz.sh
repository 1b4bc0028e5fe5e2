#!/usr/bin/env bash
# Builds the libFuzzer targets (clang++, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz and runs each on a copy of its corpus, so the committed corpus
# stays as it is, until it has run the given time or number of executions.
# Prints one line per target: executions, seconds, findings. Exits non-zero
# when a target finds a crash; the reproducer is left in
# build-fuzz/fuzz-work/<target>/artifacts/ and belongs, once fixed, in
# fuzz/corpus/<target>/ so that CTest replays it.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [RUNS_PER_TARGET] [TARGET...]
#   (defaults: 60 seconds, no execution limit, every target)
# FUZZ_JOBS=N runs N processes of each target at once (default 1); the runs
# are split between them and the line reports their sum.
set -euo pipefail

seconds="${1:-60}"
runs="${2:--1}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ && "$runs" =~ ^(-1|[1-9][0-9]*)$ ]]; then
  echo "usage: $0 [SECONDS_PER_TARGET] [RUNS_PER_TARGET] [TARGET...]" >&2
  exit 2
fi
shift $(( $# < 2 ? $# : 2 ))
jobs="${FUZZ_JOBS:-1}"
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "FUZZ_JOBS must be a positive number" >&2
  exit 2
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
# Every target has a seed corpus of its own name.
if (( $# > 0 )); then
  targets=("$@")
else
  targets=()
  for corpus in "$root"/fuzz/corpus/*/; do
    targets+=("$(basename "$corpus")")
  done
fi

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSORVALY_FUZZ=ON \
  -DSORVALY_BUILD_UI=OFF
ninja -C "$build" -j2 "${targets[@]}"

status=0
summary=()
for target in "${targets[@]}"; do
  work="$build/fuzz-work/$target"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp -R "$root/fuzz/corpus/$target/." "$work/corpus/"
  # A target's own dictionary, else the one of JSON records.
  dict="$root/fuzz/$target.dict"
  [[ -f "$dict" ]] || dict="$root/fuzz/records.dict"
  echo "== $target ($jobs job(s), logs in $work/log.*)"
  # The jobs share the corpus folder, so each takes up what the others find
  # (libFuzzer reloads it), and split the executions between them.
  job_runs="$runs"
  (( runs < 0 )) || job_runs=$(( (runs + jobs - 1) / jobs ))
  pids=()
  for (( job = 1; job <= jobs; job++ )); do
    "$build/fuzz/$target" \
      -max_total_time="$seconds" \
      -runs="$job_runs" \
      -timeout=10 \
      -dict="$dict" \
      -artifact_prefix="$work/artifacts/" \
      -print_final_stats=1 \
      "$work/corpus" 2>"$work/log.$job" &
    pids+=("$!")
  done
  failed=0
  for (( job = 1; job <= jobs; job++ )); do
    if ! wait "${pids[job - 1]}"; then
      tail -n 60 "$work/log.$job" >&2
      failed=1
    fi
  done
  findings=0
  if (( failed )); then
    findings=$(find "$work/artifacts" -type f | wc -l)
    echo "== $target: FAILED, reproducer in $work/artifacts/, logs in $work/log.*" >&2
    status=1
  fi
  executions=0
  elapsed=0
  for (( job = 1; job <= jobs; job++ )); do
    ran=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log.$job" | tail -1)
    took=$(sed -n 's/.*Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$work/log.$job" | tail -1)
    executions=$(( executions + ${ran:-0} ))
    (( ${took:-0} <= elapsed )) || elapsed="$took"
  done
  summary+=("$(printf '%-22s %12s %8s %9s' "$target" "$executions" "$elapsed" "$findings")")
done

printf '\n%-22s %12s %8s %9s\n' target executions seconds findings
printf '%s\n' "${summary[@]}"
exit "$status"
