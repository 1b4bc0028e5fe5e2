# Sourced by scripts/test.sh and scripts/bench.sh. start_private_postgres
# starts a private PostgreSQL 15 cluster for this run and sets
# private_postgres_connection to the libpq connection string of its database
# sorvaly_test; it fails, saying why, when PostgreSQL 15 is not installed or
# the cluster does not start. The cluster lives in a temporary directory,
# initialised by an unprivileged user (PostgreSQL refuses root: nobody, when run
# as root), reachable only through a unix socket there by the user running this
# (peer authentication), without fsync (it is thrown away), and is stopped and
# removed when the sourcing script exits, also on failure.

postgres_bin=/usr/lib/postgresql/15/bin
postgres_dir=""
postgres_owner=()
private_postgres_connection=""

stop_private_postgres() {
  [[ -n "$postgres_dir" ]] || return 0
  "${postgres_owner[@]}" "$postgres_bin/pg_ctl" -D "$postgres_dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$postgres_dir"
}

start_private_postgres() {
  if [[ ! -x "$postgres_bin/initdb" ]]; then
    echo "no PostgreSQL 15 in $postgres_bin: the server runs on SQLite only" >&2
    return 1
  fi
  # In /tmp, which the cluster's owner can reach, and short enough for a socket path.
  postgres_dir=$(mktemp -d /tmp/sorvaly-postgres.XXXXXX) || return 1
  if [[ "$(id -u)" -eq 0 ]]; then
    chown nobody "$postgres_dir" || return 1
    postgres_owner=(runuser -u nobody --)
  fi
  "${postgres_owner[@]}" "$postgres_bin/initdb" -D "$postgres_dir/data" -U "$(id -un)" --auth-local=peer \
    --auth-host=reject -E UTF8 >/dev/null </dev/null || return 1
  # In its configuration file, so that a restart (pg_ctl start) keeps them.
  # Every test may hold a few connections at once.
  printf "%s\n" "listen_addresses = ''" "unix_socket_directories = '$postgres_dir'" "fsync = off" \
    "max_connections = 200" | "${postgres_owner[@]}" tee -a "$postgres_dir/data/postgresql.conf" >/dev/null || return 1
  "${postgres_owner[@]}" "$postgres_bin/pg_ctl" -D "$postgres_dir/data" -l "$postgres_dir/log" -w \
    start </dev/null >/dev/null || return 1
  "$postgres_bin/psql" -h "$postgres_dir" -d postgres -q -c 'CREATE DATABASE sorvaly_test' </dev/null || return 1
  private_postgres_connection="host=$postgres_dir dbname=sorvaly_test user=$(id -un)"
}

trap stop_private_postgres EXIT
