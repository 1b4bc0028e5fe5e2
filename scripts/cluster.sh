#!/usr/bin/env bash
# Starts a cluster of N sorvaly-server processes on this machine, as
# docs/cluster.md describes one: a private PostgreSQL 15 cluster
# (scripts/postgres-cluster.sh), N processes on loopback ports sharing its
# database, each with a data directory of its own, and nginx in front
# (deploy/nginx/sorvaly.conf). Once every part accepts connections it prints
# one line per process ("server I pid PID on http://HOST:PORT"), where nginx
# logs each request and connection ("nginx access log FILE") and then
# "listening on http://HOST:PORT", the front origin that clients use. It runs
# until SIGINT or SIGTERM and then stops everything it started; its files
# live in one temporary directory, removed at the end. For drills of the
# database going away, SIGUSR1 stops PostgreSQL and SIGUSR2 starts it again.
#
#   scripts/cluster.sh [N]                 N processes (default 3)
#   SORVALY_CLUSTER_BUILD_DIR              build directory with server/sorvaly-server (default build)
#   SORVALY_CLUSTER_PORT                   nginx's port (default 8787, the client's default origin)
#   SORVALY_CLUSTER_SERVER_PORT            the first process's port; the others follow (default the front's + 1)
#   SORVALY_CLUSTER_SERVER_ARGS            further options for every process, split on blanks
#
# As root, the processes, nginx and PostgreSQL run as the user nobody.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

count=${1:-3}
if ! [[ "$count" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/cluster.sh [number of server processes]" >&2
  exit 2
fi
build=$(realpath -m "${SORVALY_CLUSTER_BUILD_DIR:-$root/build}")
host=127.0.0.1
front_port=${SORVALY_CLUSTER_PORT:-8787}
first_server_port=${SORVALY_CLUSTER_SERVER_PORT:-$((front_port + 1))}
read -r -a extra_server_args <<<"${SORVALY_CLUSTER_SERVER_ARGS:-}"
server="$build/server/sorvaly-server"
nginx=/usr/sbin/nginx

[[ -x "$server" ]] || { echo "cluster.sh: no $server: build it first (cmake --build $build)" >&2; exit 1; }
[[ -x "$nginx" ]] || { echo "cluster.sh: no nginx: apt-get install nginx" >&2; exit 1; }

source "$root/scripts/postgres-cluster.sh"

run_dir=""
children=()
idle_pid=""
stop_cluster() {
  local pid
  [[ -z "$idle_pid" ]] || kill "$idle_pid" 2>/dev/null || true
  for pid in "${children[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${children[@]}"; do wait "$pid" 2>/dev/null || true; done
  stop_private_postgres
  [[ -z "$run_dir" ]] || rm -rf "$run_dir"
}
trap stop_cluster EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Everything runs as an unprivileged user: nobody when started as root.
as_service_user=()
service_user=$(id -un)
if [[ "$(id -u)" -eq 0 ]]; then
  service_user=nobody
  as_service_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi

start_private_postgres
if [[ "$service_user" != "$(id -un)" ]]; then
  # The processes reach the database as their own user (peer authentication).
  "$postgres_bin/psql" -h "$postgres_dir" -d postgres -q -v ON_ERROR_STOP=1 \
    -c "CREATE ROLE \"$service_user\" LOGIN" -c "ALTER DATABASE sorvaly_test OWNER TO \"$service_user\"" </dev/null
fi
database="host=$postgres_dir dbname=sorvaly_test user=$service_user"

run_dir=$(mktemp -d /tmp/sorvaly-cluster.XXXXXX)
chmod 755 "$run_dir"

# Waits until the file has a line matching the pattern while the process lives.
wait_for_line() {
  local file=$1 pattern=$2 pid=$3 what=$4
  for _ in $(seq 300); do
    grep -q "$pattern" "$file" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || { echo "cluster.sh: $what exited:" >&2; cat "$file" >&2; exit 1; }
    sleep 0.1
  done
  echo "cluster.sh: $what did not start in 30 s:" >&2
  cat "$file" >&2
  exit 1
}

upstream_servers=""
server_lines=()
for ((i = 1; i <= count; i++)); do
  port=$((first_server_port + i - 1))
  data="$run_dir/server-$i"
  mkdir -m 700 "$data"
  chown "$service_user" "$data"
  (HOME="$data" exec "${as_service_user[@]}" "$server" --host "$host" --port "$port" \
    --data-dir "$data" --database "$database" --trusted-proxy "$host" "${extra_server_args[@]}") \
    >"$run_dir/server-$i.log" 2>&1 &
  children+=($!)
  wait_for_line "$run_dir/server-$i.log" '^listening on ' "$!" "sorvaly-server $i"
  upstream_servers+="server $host:$port max_fails=1 fail_timeout=5s; "
  server_lines+=("server $i pid $! on http://$host:$port")
done

nginx_dir="$run_dir/nginx"
mkdir "$nginx_dir"
chown "$service_user" "$nginx_dir"
sed -e "s|@RUN_DIR@|$nginx_dir|g" -e "s|@LISTEN@|$host:$front_port|g" \
  -e "s|@UPSTREAM_SERVERS@|$upstream_servers|g" -e "s|@UPSTREAM_SCHEME@|http|g" \
  "$root/deploy/nginx/sorvaly.conf" >"$run_dir/nginx.conf"
"${as_service_user[@]}" "$nginx" -p "$nginx_dir" -c "$run_dir/nginx.conf" -e "$nginx_dir/error.log" \
  -g 'daemon off;' >"$run_dir/nginx.log" 2>&1 &
nginx_pid=$!
children+=("$nginx_pid")

# The front answers once nginx listens and reaches a process.
front_answers() {
  local reply
  { exec 3<>"/dev/tcp/$host/$front_port"; } 2>/dev/null || return 1
  printf 'GET /api/v0/health HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n\r\n' "$host" >&3
  read -r -t 5 reply <&3 || true
  exec 3>&-
  [[ "$reply" == "HTTP/1.1 200"* ]]
}
for _ in $(seq 300); do
  front_answers && break
  kill -0 "$nginx_pid" 2>/dev/null || { echo "cluster.sh: nginx exited:" >&2; cat "$run_dir/nginx.log" "$nginx_dir/error.log" >&2; exit 1; }
  sleep 0.1
done
front_answers || { echo "cluster.sh: nginx does not answer on $host:$front_port" >&2; exit 1; }

printf '%s\n' "${server_lines[@]}"
echo "nginx access log $nginx_dir/access.log"
echo "listening on http://$host:$front_port"

postgres_control() {
  "${postgres_owner[@]}" "$postgres_bin/pg_ctl" -D "$postgres_dir/data" -l "$postgres_dir/log" -w "$@" </dev/null >/dev/null
}
trap 'postgres_control -m fast stop && echo "cluster.sh: PostgreSQL stopped"' USR1
trap 'postgres_control start && echo "cluster.sh: PostgreSQL started"' USR2
# Runs until SIGINT or SIGTERM, which from here on end the loop rather than
# the script at once, so that a signal repeated to the whole process group
# (Ctrl-C) does not interrupt the clean-up. Any signal interrupts the wait,
# whose sleep is then ended so that none outlives the script.
exit_status=""
trap 'exit_status=130' INT
trap 'exit_status=143' TERM
while [[ -z "$exit_status" ]]; do
  sleep 3600 &
  idle_pid=$!
  wait "$idle_pid" || kill "$idle_pid" 2>/dev/null || true
done
exit "$exit_status"
