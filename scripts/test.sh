#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, builds the Debian
# package, and runs every test (the sources' format and includes among them), then the fuzz
# targets; every build treats warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DBUKVOMES_SANITIZE=ON -DBUKVOMES_WERROR=ON
cmake --build build-tests
# The Debian package, for the tests that check it and (where CI=true) install it. Its tree is
# the shipped configuration, what scripts/run.sh builds, so it is built warning-free too.
BUKVOMES_DEB=$(BUKVOMES_WERROR=ON scripts/package.sh)
export BUKVOMES_DEB
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
# One slot more than there are cores: the test that waits for the bot's first timer tick holds
# its slot while it sleeps.
ctest --test-dir build-tests --output-on-failure --timeout 300 -j "$(($(nproc) + 1))"

# The fuzz targets: their seed corpora and regression cases, then 10 s of fuzzing each.
scripts/fuzz.sh 10
