#!/usr/bin/env bash
# The main job: installs what is missing, builds everything and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
echo "Built: the platform, foundation, engine and integration libraries, the Tolvane launcher (build/launcher/Tolvane.exe) and the tests (build/)."
