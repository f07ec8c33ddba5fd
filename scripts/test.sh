#!/bin/sh
# Installs what is missing, builds, and runs every test (GUI tests
# offscreen): once in the normal build, once under AddressSanitizer and
# UndefinedBehaviorSanitizer, then each fuzzer briefly, then the Debian
# package on this machine (tests/package_install.sh).
set -eu
cd "$(dirname "$0")/.."
./scripts/deps.sh
export QT_QPA_PLATFORM=offscreen
start=$(date +%s)
cmake --preset default
cmake --build --preset default
ctest --preset default -j2
echo "normal build and tests: $(( $(date +%s) - start )) s"

start=$(date +%s)
cmake --preset asan
cmake --build --preset asan
ctest --preset asan -j2
echo "sanitizer build and tests: $(( $(date +%s) - start )) s"

start=$(date +%s)
./scripts/fuzz.sh 10
echo "fuzzers: $(( $(date +%s) - start )) s"

# The Debian package, installed on this machine and removed again; skipped
# without root or passwordless sudo.
start=$(date +%s)
./tests/package_install.sh
echo "package: $(( $(date +%s) - start )) s"
