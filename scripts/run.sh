#!/usr/bin/env bash
# Launches OAKBENCH. When the user has configured no model server (neither in
# settings.toml nor in OAKBENCH_MODEL_SERVER_URL), a demo model server is
# started on a free loopback port for this run, so the first prompt works.
set -euo pipefail
cd "$(dirname "$0")/.."

app=build/oakbench
server=build/oakbench_model_server

source=$("$app" --print-settings | sed -n 's/^model_server_url = .*# *//p')
if [[ "$source" != "default" ]]; then
  exec "$app" "$@"
fi

port_file=$(mktemp)
"$server" --demo --port 0 --port-file "$port_file" >/dev/null &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; rm -f "$port_file"' EXIT
for _ in $(seq 1 50); do
  [[ -s "$port_file" ]] && break
  sleep 0.1
done
port=$(cat "$port_file")
if [[ -z "$port" ]]; then
  echo "run: the demo model server did not start; starting without it" >&2
  exec "$app" "$@"
fi
echo "run: no model server configured; using the demo model server at http://127.0.0.1:$port"
OAKBENCH_MODEL_SERVER_URL="http://127.0.0.1:$port" "$app" "$@"
