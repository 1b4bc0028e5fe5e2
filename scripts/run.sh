#!/usr/bin/env bash
# Builds everything, starts the local classroom server on loopback and opens the
# client, which is built for that origin. The server stops when the client exits.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh

cmake -S . -B build -G Ninja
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

build/src/sorvaly "$@"
