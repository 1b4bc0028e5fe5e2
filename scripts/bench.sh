#!/usr/bin/env bash
# Builds the benchmarks with optimisations in their own build directory and
# runs them (they are not part of CTest). Extra arguments go to the benchmark
# program, for example --benchmark_filter=Parse.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVALY_BENCH_BUILD_DIR:-$root/build-bench}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
ninja -C "$build" -j2 canvas_bench answer_board_bench server_write_load_bench request_size_bench room_broadcast_bench board_room_bench formula_view_memory_bench fast_room_view_bench sorvaly-server
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
"$build/bench/canvas_bench" "$@"
"$build/bench/answer_board_bench"
"$build/bench/server_write_load_bench" "$build/server/sorvaly-server"
"$build/bench/request_size_bench"
"$build/bench/room_broadcast_bench"
"$build/bench/board_room_bench"
"$build/bench/formula_view_memory_bench"
"$build/bench/fast_room_view_bench"
