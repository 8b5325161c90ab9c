#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the whole suite (core and app) under AddressSanitizer and
# UndefinedBehaviorSanitizer, the core's threaded suites again under ThreadSanitizer, the release build with the
# benchmarks each run briefly and all screenshots of the app on a virtual display, the Debian package installed, started
# and purged in a minimal Debian 12 root (scripts/check-package.sh), and (when built) each fuzzer for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
# Each phase's start, with the seconds since the script began, so a slow CI run shows where its time went.
phase() { echo "== $1 (at ${SECONDS} s)"; }
export PLOVIK_REQUIRE_PYTHON=1 PLOVIK_REQUIRE_LOCALE=1

phase "AddressSanitizer and UndefinedBehaviorSanitizer build and tests"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

# ThreadSanitizer runs the suites whose code runs on several threads (the parallel runner, the reader's shared
# patterns, the Analysis built over the pool, the scanner and the store's readers, the reference report, the whole
# pipeline); the others are single-threaded pure code, which the AddressSanitizer run covers.
phase "ThreadSanitizer build and tests"
threaded=(common logs analysis store reports endtoend)
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs" --target "${threaded[@]/#/test_}" plovik-audit
ctest --preset tsan -j "$jobs" -L "^($(IFS='|'; echo "${threaded[*]}"))\$"

phase "release build and benchmark smoke runs"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
bash scripts/run-benchmarks.sh build/release
phase "plovik-shots on a virtual display"
xvfb-run -a -s "-screen 0 2560x1600x24" build/release/bin/plovik-shots --out build/screenshots
phase "the Debian package in a minimal Debian 12 root"
bash scripts/check-package.sh

if [ -f fuzz/run.sh ]; then phase "fuzzers"; bash fuzz/run.sh 20; fi
echo "all tests and benchmark smoke runs finished in ${SECONDS} s"
