#!/bin/sh
# Installs what is missing, builds, and runs every test (GUI tests offscreen).
set -eu
cd "$(dirname "$0")/.."
./scripts/deps.sh
export QT_QPA_PLATFORM=offscreen
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
ctest --test-dir build --output-on-failure -j2
./scripts/fuzz.sh 10
