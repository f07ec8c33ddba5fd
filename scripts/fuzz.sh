#!/bin/sh
# Builds the fuzz harnesses (clang, sanitizers) and runs each for the given
# number of seconds (default 60) on a working copy of its seed corpus.
# Exits non-zero when a harness crashes; the crashing input is kept under
# build-fuzz/artifacts/<harness>/.
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DQM_FUZZ=ON -DQM_BUILD_TESTS=OFF \
  -DQM_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzzers

# Largest input per harness: settings files, text files and templates are
# small; a database file needs a few pages.
max_len() {
  case "$1" in
    merge_open_fuzz) echo 65536 ;;
    xls_writer_fuzz) echo 16384 ;;
    *) echo 8192 ;;
  esac
}

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
failed=""
for seeds in fuzz/corpus/*/; do
  name=$(basename "$seeds")
  exe="$build/fuzz/$name"
  if [ ! -x "$exe" ]; then
    echo "fuzz: $name not built" >&2
    failed="$failed $name"
    continue
  fi
  work="$build/corpus-work/$name"
  artifacts="$build/artifacts/$name"
  mkdir -p "$work" "$artifacts"
  cp -n "$seeds"* "$work"/ 2>/dev/null || true
  echo "fuzz: $name for ${seconds}s"
  if ! "$exe" -max_total_time="$seconds" -max_len="$(max_len "$name")" -timeout=25 \
      -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$artifacts/" \
      "$work" >"$artifacts/log" 2>&1; then
    tail -n 60 "$artifacts/log" >&2
    # Qt is not instrumented: frames inside it need the slow unwinder, which
    # is too slow for fuzzing but shows the whole stack of the one input.
    input=$(ls -t "$artifacts"/crash-* "$artifacts"/leak-* "$artifacts"/timeout-* \
      "$artifacts"/oom-* 2>/dev/null | head -n 1 || true)
    if [ -n "$input" ]; then
      echo "fuzz: full stack of $input" >&2
      ASAN_OPTIONS=fast_unwind_on_malloc=0 "$exe" "$input" 2>&1 | grep -E '^ +#|ERROR|check failed|runtime error' | head -n 60 >&2 || true
    fi
    echo "fuzz: $name FAILED (log and input in $artifacts)" >&2
    failed="$failed $name"
  else
    grep -E "^stat::(number_of_executed_units|new_units_added)" "$artifacts/log" | tr '\n' ' '
    echo
  fi
done
if [ -n "$failed" ]; then
  echo "fuzz: failed:$failed" >&2
  exit 1
fi
echo "fuzz: all harnesses ran clean"
