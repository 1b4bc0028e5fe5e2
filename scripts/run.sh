#!/usr/bin/env bash
# Builds everything with optimisation (still for the local server's origin),
# starts the local classroom server on loopback and opens a ready-to-try
# lesson: a teacher window and a student window, each with its own preference
# store under build/trial/. The server stops when both windows are closed.
# Arguments are passed to both windows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh

# RelWithDebInfo optimises like Release but keeps the development origin,
# which a Release build replaces with the school's.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

origin=$(sed -n 's/^SORVALY_SERVER_ORIGIN:STRING=//p' build/CMakeCache.txt)
port=${origin##*:}
case "$port" in ''|*[!0-9]*) port=8787 ;; esac

log=$(mktemp)
build/server/sorvaly-server --host 127.0.0.1 --port "$port" >"$log" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; rm -f "$log"' EXIT

for _ in $(seq 1 100); do
  grep -q '^listening on ' "$log" && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    cat "$log" >&2
    echo "sorvaly-server did not start" >&2
    exit 1
  fi
  sleep 0.1
done
grep -q '^listening on ' "$log" || { cat "$log" >&2; echo "sorvaly-server did not start in time" >&2; exit 1; }
cat "$log"

# Side by side (X11's -geometry; other window systems place them themselves).
build/src/sorvaly --profile build/trial/teacher -geometry 940x760+0+0 "$@" &
teacher_pid=$!
build/src/sorvaly --profile build/trial/student -geometry 940x760+960+0 "$@" &
student_pid=$!
echo "In one window choose 教师 and press 创建房间: the six-digit room code appears at the top left."
echo "In the other choose 学生, type that code and press 加入房间. Close both windows to stop the server."
wait "$teacher_pid" "$student_pid" || true
