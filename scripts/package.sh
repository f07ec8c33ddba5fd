#!/bin/sh
# Builds the program for release and makes the Debian package from it;
# prints the path of the package (build-pkg/qiming-vote_<version>_<arch>.deb).
# Installing it: sudo apt install ./build-pkg/qiming-vote_*.deb
set -eu
cd "$(dirname "$0")/.."
./scripts/deps.sh >&2
build="${QM_PACKAGE_BUILD_DIR:-build-pkg}"
# Debian's compiler and linker flags, with every hardening feature.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
cflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF \
  -DQM_PACKAGE=ON -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_C_FLAGS="$cflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >&2
cmake --build "$build" --target qiming-vote qm-makedb >&2
rm -f "$build"/qiming-vote_*.deb
(cd "$build" && cpack -G DEB >&2)
ls "$PWD/$build"/qiming-vote_*.deb
