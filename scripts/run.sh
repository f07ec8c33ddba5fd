#!/bin/sh
# Installs what is missing, builds, installs the program into its program
# folder and starts it from there. The program folder is outside the build
# tree, so cleaning the build never touches the election database.
set -eu
cd "$(dirname "$0")/.."
./scripts/deps.sh
PROGRAM_DIR="${QM_PROGRAM_DIR:-$HOME/QimingVote}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF
cmake --build build
cmake --install build --prefix "$PROGRAM_DIR"
cd "$PROGRAM_DIR"
exec ./qiming-vote
