#!/usr/bin/env bash
# Installs what is missing, builds Pellidor with all its tests and runs every test.
# BUILD_DIR picks the build folder (default build-tests); further arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-dependencies.sh
build_dir=${BUILD_DIR:-build-tests}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPELLIDOR_REQUIRE_TEST_TOOLS=ON "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)"
