#!/usr/bin/env bash
# Builds everything and runs every test with CTest. The core and server tests
# run twice: once under AddressSanitizer/UndefinedBehaviorSanitizer, then the
# whole suite in the normal build (its CTest summary is the last thing printed),
# where the server tests also run on PostgreSQL.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh

jobs=$(nproc)
# SORVALY_WARNINGS_AS_ERRORS=1 (CI) makes a compiler warning fail both builds.
warnings_as_errors=-DSORVALY_WARNINGS_AS_ERRORS=${SORVALY_WARNINGS_AS_ERRORS:-0}

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSORVALY_SANITIZE=ON -DSORVALY_BUILD_UI=OFF "$warnings_as_errors"
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"
# A clean clone that needs only the results (CI) drops the passed sanitizer
# build here, so that at most one build is on the disk at a time.
if [[ "${SORVALY_DISCARD_SANITIZER_BUILD:-0}" == 1 ]]; then
  rm -rf build-asan
fi

# The server tests run once more on PostgreSQL (label postgresql), each test
# in a schema of its own, in a private cluster of this run: initialised in a
# temporary directory by an unprivileged user (PostgreSQL refuses root),
# reachable only through a unix socket there, by the user running the tests
# (peer authentication), and stopped when this script ends, also on failure.
postgres_bin=/usr/lib/postgresql/15/bin
test_database=""
if [[ -x "$postgres_bin/initdb" ]]; then
  # In /tmp, which the cluster's owner can reach, and short enough for a socket path.
  postgres_dir=$(mktemp -d /tmp/sorvaly-postgres.XXXXXX)
  as_owner=()
  if [[ "$(id -u)" -eq 0 ]]; then
    chown nobody "$postgres_dir"
    as_owner=(runuser -u nobody --)
  fi
  stop_postgres() {
    "${as_owner[@]}" "$postgres_bin/pg_ctl" -D "$postgres_dir/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$postgres_dir"
  }
  trap stop_postgres EXIT
  "${as_owner[@]}" "$postgres_bin/initdb" -D "$postgres_dir/data" -U "$(id -un)" --auth-local=peer \
    --auth-host=reject -E UTF8 >/dev/null
  # A throwaway cluster: no fsync. Every test may hold a few connections at once.
  "${as_owner[@]}" "$postgres_bin/pg_ctl" -D "$postgres_dir/data" -l "$postgres_dir/log" -w \
    -o "-c listen_addresses='' -c unix_socket_directories='$postgres_dir' -c fsync=off -c max_connections=200" \
    start </dev/null >/dev/null
  "$postgres_bin/psql" -h "$postgres_dir" -d postgres -q -c 'CREATE DATABASE sorvaly_test' </dev/null
  test_database="host=$postgres_dir dbname=sorvaly_test user=$(id -un)"
else
  echo "test.sh: no PostgreSQL 15 in $postgres_bin; the server tests run on SQLite only" >&2
fi

cmake -S . -B build -G Ninja "$warnings_as_errors" "-DSORVALY_TEST_DATABASE=$test_database"
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
