#!/usr/bin/env bash
# Launches OAKBENCH. When the user has configured no model server (neither in
# settings.toml nor in OAKBENCH_MODEL_SERVER_URL), a demo model server is
# started on a free loopback port for this run, so the first prompt works.
# The demo speaks the OpenAI-compatible protocol (unless another protocol is
# configured), so answers keep their line breaks and follow-up prompts can
# change the program.
#
# Without a folder it opens the project folder ~/OAKBENCH/Rust_Project
# (made if missing), so that generated code never lands in this clone.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ $# -eq 0 ]]; then
  project="${HOME:?HOME is not set}/OAKBENCH/Rust_Project"
  mkdir -p "$project"
  echo "run: project folder $project"
  set -- "$project"
fi

app=build/oakbench
server=build/oakbench_model_server

settings=$("$app" --print-settings)
source_of() { sed -n "s/^$1 = .*# *//p" <<<"$settings"; }
if [[ "$(source_of model_server_url)" != "default" ]]; then
  exec "$app" "$@"
fi

protocol=openai
if [[ "$(source_of model_server_protocol)" != "default" ]]; then
  protocol=$(sed -n 's/^model_server_protocol = "\(.*\)".*/\1/p' <<<"$settings")
fi

port_file=$(mktemp)
"$server" --demo --protocol "$protocol" --port 0 --port-file "$port_file" >/dev/null &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; rm -f "$port_file"' EXIT
# The server is up within milliseconds; look often so as not to add to the
# start-up (5 s at most).
for _ in $(seq 1 250); do
  [[ -s "$port_file" ]] && break
  sleep 0.02
done
port=$(cat "$port_file")
if [[ -z "$port" ]]; then
  echo "run: the demo model server did not start; starting without it" >&2
  exec "$app" "$@"
fi
echo "run: no model server configured; using the demo model server at http://127.0.0.1:$port ($protocol protocol)"
# The demo's one model, for this run only.
OAKBENCH_MODEL_SERVER_URL="http://127.0.0.1:$port" OAKBENCH_MODEL_SERVER_PROTOCOL="$protocol" \
  OAKBENCH_MODEL=oakbench-demo "$app" "$@"
