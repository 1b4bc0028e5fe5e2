#!/usr/bin/env bash
# Builds everything and runs every test with CTest. The core and server tests
# run twice: once under AddressSanitizer/UndefinedBehaviorSanitizer, then the
# whole suite in the normal build (its CTest summary is the last thing printed);
# in both, the server tests also run on PostgreSQL.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh

jobs=$(nproc)
# SORVALY_WARNINGS_AS_ERRORS=1 (CI) makes a compiler warning fail both builds.
warnings_as_errors=-DSORVALY_WARNINGS_AS_ERRORS=${SORVALY_WARNINGS_AS_ERRORS:-0}

# The server tests run once more on PostgreSQL (label postgresql), each test
# in a schema of its own, in a private cluster that this script stops when it
# ends, also on failure.
source scripts/postgres-cluster.sh
start_private_postgres || echo "test.sh: the server tests run on SQLite only" >&2

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSORVALY_SANITIZE=ON -DSORVALY_BUILD_UI=OFF "$warnings_as_errors" \
  "-DSORVALY_TEST_DATABASE=$private_postgres_connection"
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"
# A clean clone that needs only the results (CI) drops the passed sanitizer
# build here, so that at most one build is on the disk at a time.
if [[ "${SORVALY_DISCARD_SANITIZER_BUILD:-0}" == 1 ]]; then
  rm -rf build-asan
fi

cmake -S . -B build -G Ninja "$warnings_as_errors" "-DSORVALY_TEST_DATABASE=$private_postgres_connection"
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
