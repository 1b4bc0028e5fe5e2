#!/usr/bin/env bash
# Builds the benchmarks with optimisations in their own build directory, runs
# them (they are not part of CTest) and ends with one table: each figure beside
# its reference measured in the same run, its goal and whether it is met. The
# benchmarks' full reports go to the terminal and to build-bench/bench.log.
# Arguments name the benchmarks to run (default: all), for example
#   scripts/bench.sh answer_board_bench client_process_bench
# "cluster" names the cluster's rows: cluster_capacity_bench (rooms held by 1
# and 3 processes behind nginx, on scripts/cluster.sh) with board_relay_bench
# (the board service's CPU per stroke and p99 against the bare relay) in the
# same run.
# With SORVALY_BENCH_POSTGRESQL=1, the benchmarks of a real server
# (server_write_load_bench, room_broadcast_bench, board_room_bench) run once
# more with its state in a private PostgreSQL cluster, their rows marked so.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVALY_BENCH_BUILD_DIR:-$root/build-bench}"
all=(canvas_bench answer_board_bench board_room_bench board_relay_bench fast_room_view_bench room_broadcast_bench
     client_process_bench formula_view_bench server_write_load_bench request_size_bench cluster_capacity_bench)
if (( $# > 0 )); then benches=("$@"); else benches=("${all[@]}"); fi
for i in "${!benches[@]}"; do
  [[ "${benches[$i]}" == cluster ]] && benches[$i]="cluster_capacity_bench board_relay_bench"
done
read -r -a benches <<<"${benches[*]}"

# A Release build would be for the school's https origin; the benchmarks start
# their own servers on loopback, and the program's start-up reaches none.
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
ninja -C "$build" -j2 "${benches[@]}" sorvaly-server
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

log="$build/bench.log"
: > "$log"
status=0
# Runs one benchmark; its table rows get the suffix $2 (for a second back end).
run_bench() {
  local bench=$1 suffix=$2 arguments=()
  [[ "$bench" == server_write_load_bench ]] && arguments=("$build/server/sorvaly-server")
  echo "== $bench$suffix" | tee -a "$log"
  set +e
  "$build/bench/$bench" "${arguments[@]}" 2>&1 | sed -u "s/^\(TABLE\t[^\t]*\)/\1$suffix/" | tee -a "$log" \
    | grep --line-buffered -v $'^TABLE\t'
  local result=${PIPESTATUS[0]}
  set -e
  if [[ "$result" != 0 ]]; then
    echo "== $bench$suffix failed (exit $result)" | tee -a "$log"
    status=1
  fi
}
for bench in "${benches[@]}"; do
  run_bench "$bench" ""
done
if [[ "${SORVALY_BENCH_POSTGRESQL:-0}" == 1 ]]; then
  source "$root/scripts/postgres-cluster.sh"
  start_private_postgres
  export SORVALY_TEST_DATABASE="$private_postgres_connection"
  for bench in "${benches[@]}"; do
    case "$bench" in
      server_write_load_bench | room_broadcast_bench | board_room_bench) run_bench "$bench" " (PostgreSQL)" ;;
    esac
  done
fi

# The table: the rows every benchmark printed, in columns.
echo
grep $'^TABLE\t' "$log" | cut -f2- \
  | { printf 'figure\tmeasured\treference\tgoal\tmet\n'; cat; } \
  | awk -F'\t' '{ for (i = 1; i <= NF; i++) { cell[NR, i] = $i; if (length($i) > width[i]) width[i] = length($i) } }
                END { for (r = 1; r <= NR; r++) { line = "";
                        for (i = 1; i <= 5; i++) line = line sprintf("%-" width[i] "s  ", cell[r, i]);
                        sub(/ +$/, "", line); print line } }'
exit "$status"
