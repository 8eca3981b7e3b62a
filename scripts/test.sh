#!/usr/bin/env bash
# Installs what is missing, builds Quillo 96 and its tests, and runs every test: the suite,
# the suite again under AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz targets
# for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

quillo_install_missing "${QUILLO_PACKAGES[@]}" "${QUILLO_TEST_PACKAGES[@]}"

echo "== Build and test"
quillo_build build
# Independent tests run two at a time, one for each core; each has its own home, display and
# temporary folders.
(cd build && ctest --output-on-failure --timeout 900 -j2)

echo "== Build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
quillo_build build-sanitize -DQUILLO_SANITIZE=ON -DQUILLO_BUILD_BENCHMARKS=OFF
# Qt and fontconfig keep caches to the end of the process, so leaks are not counted; every
# memory error and every undefined behaviour fails the run.
(cd build-sanitize &&
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --output-on-failure --timeout 1200 -j2)

echo "== Fuzz"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQUILLO_FUZZ=ON \
    -DQUILLO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz --parallel --target rtfreader_fuzz digitcode_fuzz sealedentry_fuzz
seconds=${QUILLO_FUZZ_SECONDS:-60}
for target in rtfreader digitcode sealedentry; do
    work=$(mktemp -d)
    cp tests/fuzz/corpus/$target/* "$work"/
    # A crash writes its input beside the run and fails it; add that input to the corpus with
    # the fix.
    (cd build-fuzz && QT_QPA_PLATFORM=offscreen ./tests/fuzz/${target}_fuzz -max_total_time="$seconds" \
        -max_len=8192 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$work" 2>&1 | tail -n 12)
    rm -rf "$work"
done
echo "fuzzing: no crash in ${seconds} s per target"
