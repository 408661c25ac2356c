#!/usr/bin/env bash
# Installs what the project needs, builds it and starts the suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh default
bin="build/bin"
for program in Lumetra LumetraAdv LumetraWiz KVAudioRecorder Portavid; do
  if [ -x "$bin/$program" ]; then
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "No display: starting $program under Xvfb"
      exec xvfb-run -a "$bin/$program" "$@"
    fi
    exec "$bin/$program" "$@"
  fi
done
echo "Built into $bin (no program of the suite exists yet):"
ls -1 "$bin"
