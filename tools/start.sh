#!/usr/bin/env bash
# Installs what is missing, builds Pellidor and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display available: run Pellidor on a desktop, or under a virtual one with: xvfb-run -a tools/start.sh" >&2
    exit 1
fi

tools/install-dependencies.sh
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" --target pellidor -j"$(nproc)"
exec "$build_dir/src/pellidor"
